// One CAN frame as the driver stand-in and its transports exchange it.
#pragma once

#include <cstdint>

namespace tavrin::nican {

struct CanFrame {
    uint32_t Identifier = 0;  // 11 bits
    bool Remote = false;
    uint8_t Length = 0;  // 0 to 8
    uint8_t Data[8] = {};
};

}  // namespace tavrin::nican
