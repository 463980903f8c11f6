// The seam between the driver's objects and a bus. The driver hands every frame
// it sends to the transport of its interface and collects the frames the bus
// delivers back; the journal and injected faults sit above this seam, so they
// work whatever transport an interface runs on. Two transports exist: the
// in-process virtual bus (virtual_bus.h), and a SocketCAN interface of the
// kernel (socketcan.h). Which one an interface uses is chosen when its first
// object opens.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/nican/can_frame.h"
#include "platform/nican/nican.h"

namespace tavrin::nican {

class Transport {
  public:
    virtual ~Transport() = default;
    // The interface comes into use (its first object opens): a status, and on
    // failure the object does not open.
    virtual uint32_t Open() { return kStatusSuccess; }
    // The interface object opens with this bit rate (bit/s).
    virtual uint32_t CheckBitRate(uint32_t /*bitsPerSecond*/) { return kStatusSuccess; }
    // The interface's last object has closed.
    virtual void Close() {}
    // The identifiers the interface's CAN objects hold, after every change.
    virtual void Listen(const std::vector<uint32_t>& /*identifiers*/) {}

    // Puts a frame on the bus: kStatusSuccess, or the status of the failure.
    virtual uint32_t Transmit(const CanFrame& frame) = 0;
    // Hands every frame received so far to `deliver`; then, while `done` (when
    // given) answers false, waits up to `timeoutMs` in all for more.
    using Deliver = std::function<void(const CanFrame&)>;
    virtual void Receive(uint32_t timeoutMs, const Deliver& deliver,
                         const std::function<bool()>& done) = 0;
};

// The transport interface "CANn" uses from now on (n from 0 to kBusCount - 1):
// the SocketCAN interface that the variable TAVRIN_CANn names, else the
// virtual bus.
Transport& ChooseTransport(int bus);
// The virtual bus of interface "CANn".
Transport& VirtualBusOf(int bus);

}  // namespace tavrin::nican
