// Base for emulated CAN devices on the virtual bus. A device attaches to its bus
// when made and detaches when destroyed; it keeps every frame it saw and answers
// through OnFrame, which a device class overrides.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/nican/virtual_bus.h"

namespace tavrin::test {

class EmulatedDevice {
  public:
    explicit EmulatedDevice(int bus);
    virtual ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    const std::vector<nican::CanFrame>& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }

    static nican::CanFrame MakeDataFrame(uint32_t identifier, std::initializer_list<uint8_t> data);

  protected:
    // Called for every frame the driver sends on the bus; push any answers.
    virtual void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers);

  private:
    int id_ = 0;
    std::vector<nican::CanFrame> received_;
};

}  // namespace tavrin::test
