/*
 * Resets the broad-name address list first, then the by-name trees and child listing.
 */
#include "engine/naming/naming_state.h"

#include "engine/naming/chan_names.h"
#include "engine/naming/naming_file.h"

namespace tavrin {

void ResetNamingState() {
    ResetChanNames();
    ResetNamingFile();
}

}  // namespace tavrin
