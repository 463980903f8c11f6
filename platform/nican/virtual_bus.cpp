// The in-process virtual bus: one per interface. A frame from the driver is
// shown to every attached device in turn; their answers wait in the bus's inbox
// until the driver collects them. With no device attached nothing acknowledges.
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

    bool Transmit(const CanFrame& frame) override {
        if (devices_.empty()) return false;
        // A device may attach or detach others while it runs: walk a copy.
        auto devices = devices_;
        for (auto& [id, callback] : devices) callback(frame, inbox_);
        return true;
    }

    void Receive(uint32_t /*timeoutMs*/, std::vector<CanFrame>& frames) override {
        // Devices answer at once, so there is never anything to wait for.
        frames.insert(frames.end(), inbox_.begin(), inbox_.end());
        inbox_.clear();
    }

  private:
    std::map<int, DeviceCallback> devices_;
    std::vector<CanFrame> inbox_;
};

VirtualBus buses[kBusCount];
int lastDeviceId = 0;

}  // namespace

Transport& TransportOf(int bus) {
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
