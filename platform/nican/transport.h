// The seam between the driver's objects and a bus. The driver hands every frame
// it sends to the transport of its interface and collects the frames the bus
// delivers back. One transport exists now, the in-process virtual bus; a
// transport for real hardware takes the same place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/nican/virtual_bus.h"

namespace tavrin::nican {

class Transport {
  public:
    virtual ~Transport() = default;
    // Puts a frame on the bus; false when no other node acknowledged it.
    virtual bool Transmit(const CanFrame& frame) = 0;
    // Appends the frames received since the last call, waiting at most
    // `timeoutMs` for one when none is there yet.
    virtual void Receive(uint32_t timeoutMs, std::vector<CanFrame>& frames) = 0;
};

// The transport of interface "CANn", n from 0 to kBusCount - 1.
Transport& TransportOf(int bus);

}  // namespace tavrin::nican
