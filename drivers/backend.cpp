#include "drivers/backend.h"

#include "drivers/serial/serial.h"
#include "drivers/sim/sim.h"
#include "drivers/vorq/vorq.h"

namespace tavrin {

namespace {

// Families whose drivers are not built in yet: every operation missing.
const BackEnd kTrunvalexBackEnd = {.Family = "Trunvalex"};
const BackEnd kCrateBackEnd = {.Family = "Crate"};

}  // namespace

const BackEnd& BackEndOf(BackEndFamily family) {
    switch (family) {
        case BackEndFamily::Simulator:
            return SimBackEnd;
        case BackEndFamily::Trunvalex:
            return kTrunvalexBackEnd;
        case BackEndFamily::Vorq:
            return VorqBackEnd;
        case BackEndFamily::Crate:
            return kCrateBackEnd;
        case BackEndFamily::Serial:
            return SerialBackEnd;
    }
    return SimBackEnd;
}

}  // namespace tavrin
