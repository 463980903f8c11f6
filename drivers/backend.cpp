/*
 * Holds the words that the DCS operations and the back ends pass to each other, the address
 * prologue that unit-level back ends share, and the lookup from a family to its function table.
 * ResolveBackEndChan runs ResolveBackEndUnit first, so a channel is looked up only inside a unit
 * that resolved. Both return 0 or the mapping's refusal ORed with the base the caller passes in.
 */
#include "drivers/backend.h"

#include <cstring>

#include "drivers/crate/crate.h"
#include "drivers/serial/serial.h"
#include "drivers/sim/sim.h"
#include "drivers/trunvalex/trunvalex.h"
#include "drivers/vorq/vorq.h"
#include "engine/model/address.h"

namespace tavrin {

uint32_t StatusKeep = 16;
char SendString[kStringBytes];
char TakeString[kStringBytes];

void ResetBackEndWords() {
    StatusKeep = 16;
    std::memset(SendString, 0, sizeof SendString);
    std::memset(TakeString, 0, sizeof TakeString);
}

int ResolveBackEndUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un, ErrorCode base,
                       BackEndPlace* place) {
    int32_t node = -1;
    const int e = GetUnitIndex(hs, nd, pr, un, &node, &place->Unit);
    // The node index is not used. A refusal is ORed into the base rather than added: a refusal of
    // 2 with kAddrBaseInitUnit (0x18001) gives 0x18003.
    return e != 0 ? static_cast<int>(static_cast<ErrorCode>(e) | base) : 0;
}

int ResolveBackEndChan(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, ErrorCode base,
                       BackEndPlace* place) {
    if (int e = ResolveBackEndUnit(hs, nd, pr, un, base, place)) return e;
    // Runs only after the unit resolved, so place->Unit is already filled even when the channel
    // lookup fails.
    const int e = GetChanFragment(place->Unit, ch, &place->Frag, &place->Pos);
    return e != 0 ? static_cast<int>(static_cast<ErrorCode>(e) | base) : 0;
}

const BackEnd& BackEndOf(BackEndFamily family) {
    switch (family) {
        case BackEndFamily::Simulator:
            return SimBackEnd;
        case BackEndFamily::Trunvalex:
            return TrunvalexBackEnd;
        case BackEndFamily::Vorq:
            return VorqBackEnd;
        case BackEndFamily::Crate:
            return CrateBackEnd;
        case BackEndFamily::Serial:
            return SerialBackEnd;
    }
    // Reached only by a value outside the enumerators, which falls back to the simulator's table.
    return SimBackEnd;
}

}  // namespace tavrin
