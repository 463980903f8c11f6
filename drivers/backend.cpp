#include "drivers/backend.h"

#include <cstring>

#include "drivers/serial/serial.h"
#include "drivers/sim/sim.h"
#include "drivers/vorq/vorq.h"

namespace tavrin {

uint32_t StatusKeep = 16;
char SendString[kStringBytes];
char TakeString[kStringBytes];

void ResetBackEndWords() {
    StatusKeep = 16;
    std::memset(SendString, 0, sizeof SendString);
    std::memset(TakeString, 0, sizeof TakeString);
}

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
