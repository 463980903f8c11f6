// Texts the device operations print or hand back, exactly as the system shows them.
#pragma once

namespace tavrin {

// Console warnings of a second InitNode / InitUnit.
inline constexpr char kPortReadyText[] = "WARNING: Port is Ready already ! ";
inline constexpr char kUnitReadyText[] = "WARNING: Unit is Ready already ! ";

// What the string exports write into the caller's buffer on failure (code in hex).
inline constexpr char kSendStringErrorText[] = " SENDING STRING ERROR: %xh ";
inline constexpr char kTakeStringErrorText[] = " TAKING  STRING ERROR: %xh ";

}  // namespace tavrin
