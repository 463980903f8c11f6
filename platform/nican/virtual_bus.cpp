// The in-process virtual bus: one per interface. A frame from the driver is
// shown to every attached device in turn; their answers wait in the bus's inbox
// until the driver collects them. With no device attached nothing acknowledges.
#include "platform/nican/virtual_bus.h"

#include <map>
#include <utility>

#include "platform/nican/transport.h"

namespace tavrin::nican {

namespace {

class VirtualBus : public Transport {
  public:
    int Attach(int id, DeviceCallback callback) {
        devices_.emplace(id, std::move(callback));
        return id;
    }
    bool Detach(int id) { return devices_.erase(id) != 0; }

    uint32_t Transmit(const CanFrame& frame) override {
        if (devices_.empty()) return kStatusNoAcknowledge;
        // A device may attach or detach others while it runs: walk a copy.
        auto devices = devices_;
        for (auto& [id, callback] : devices) callback(frame, inbox_);
        return kStatusSuccess;
    }

    void Receive(uint32_t /*timeoutMs*/, const Deliver& deliver,
                 const std::function<bool()>& /*done*/) override {
        // Devices answer at once, so there is never anything to wait for.
        std::vector<CanFrame> frames;
        frames.swap(inbox_);
        for (const CanFrame& frame : frames) deliver(frame);
    }

  private:
    std::map<int, DeviceCallback> devices_;
    std::vector<CanFrame> inbox_;
};

VirtualBus buses[kBusCount];
int lastDeviceId = 0;

}  // namespace

Transport& VirtualBusOf(int bus) {
    return buses[bus];
}

int AttachDevice(int bus, DeviceCallback callback) {
    if (bus < 0 || bus >= kBusCount || !callback) return 0;
    return buses[bus].Attach(++lastDeviceId, std::move(callback));
}

void DetachDevice(int id) {
    for (auto& bus : buses) {
        if (bus.Detach(id)) return;
    }
}

}  // namespace tavrin::nican
