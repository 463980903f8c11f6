// A SocketCAN interface of the kernel as the transport of one of the driver's
// interfaces: one raw CAN socket while the interface is in use, passing only
// the standard data frames of the identifiers the driver's objects hold and the
// controller's bus-off and restart notices. Nothing blocks: writes that the
// interface cannot take at once fail with a status, and reads wait only for the
// time-out the caller passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nican/transport.h"

namespace tavrin::nican {

class SocketCanTransport : public Transport {
  public:
    ~SocketCanTransport() override;
    // The kernel's interface name; takes effect at the next Open.
    void UseInterface(std::string name) { name_ = std::move(name); }
    const std::string& InterfaceName() const { return name_; }

    // Refuses a bad or missing name, or an interface that is no CAN interface,
    // with kStatusBadInterfaceName; a socket the system refuses with
    // kStatusDriverError.
    uint32_t Open() override;
    // kStatusBadParameter when the interface runs at another rate; an
    // interface that reports no rate (a virtual one) takes any.
    uint32_t CheckBitRate(uint32_t bitsPerSecond) override;
    void Close() override;
    void Listen(const std::vector<uint32_t>& identifiers) override;
    // kStatusBusOff while the controller is off the bus (the driver takes the
    // frames waiting, with any bus-off notice, just before); else the status
    // of the socket's answer (WriteErrorStatus).
    uint32_t Transmit(const CanFrame& frame) override;
    void Receive(uint32_t timeoutMs, const Deliver& deliver,
                 const std::function<bool()>& done) override;

  private:
    void Drain();
    bool StillBusOff();

    std::string name_;
    int fd_ = -1;
    bool busOff_ = false;
    std::vector<CanFrame> inbox_;
};

// The SocketCAN transport of bus n (0 to kBusCount - 1).
SocketCanTransport& SocketCanOf(int bus);

}  // namespace tavrin::nican
