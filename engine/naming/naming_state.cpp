#include "engine/naming/naming_state.h"

#include "engine/naming/chan_names.h"

namespace tavrin {

void ResetNamingState() {
    ResetChanNames();
}

}  // namespace tavrin
