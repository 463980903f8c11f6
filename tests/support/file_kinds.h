// Things that are not regular files, put in the place of a file the engine
// opens: the engine must refuse each at once instead of blocking or spinning.
#pragma once

#include <string>

namespace tavrin::test {

enum class NonRegular { Fifo, Device, DanglingLink, Folder };

inline constexpr NonRegular kNonRegularKinds[] = {NonRegular::Fifo, NonRegular::Device,
                                                  NonRegular::DanglingLink, NonRegular::Folder};

// Replaces whatever stands at `name` in the working directory by `kind`
// (the device is a link to /dev/zero, which reads zeros for ever).
void MakeNonRegular(NonRegular kind, const std::string& name);
const char* KindName(NonRegular kind);

}  // namespace tavrin::test
