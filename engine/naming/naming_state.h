// The state of the channel naming: the address list of the broad-name lookup,
// the by-name trees and the child listing.
#pragma once

namespace tavrin {

// Everything back to its state at load.
void ResetNamingState();

}  // namespace tavrin
