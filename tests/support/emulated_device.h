// Base for emulated CAN devices on the virtual bus. A device attaches to its bus
// when made and detaches when destroyed; it keeps every frame it saw and answers
// through OnFrame, which a device class overrides (answers are made with
// DataFrame of tests/support/can_frames.h). Two fault knobs act on the answers
// of every device, whatever made them: it never sends (no answer goes out,
// though the device still acknowledges the frames it sees), or it sends short
// frames (each data frame cut to a length of 0 to 7).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/nican/virtual_bus.h"

namespace tavrin::test {

// The frames of the tests, answered by devices and expected by assertions
// (tests/support/can_frames.h): a data frame whose length is the number of
// bytes given (past 8 the length still counts them, so such a frame never
// matches one from the bus), and a remote frame.
nican::CanFrame DataFrame(uint32_t identifier, std::initializer_list<uint8_t> data);
nican::CanFrame RemoteFrame(uint32_t identifier, uint8_t length);

class EmulatedDevice {
  public:
    explicit EmulatedDevice(int bus);
    virtual ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    const std::vector<nican::CanFrame>& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }

    void SetNeverSends(bool never) { neverSends_ = never; }
    // Answers go out with at most `length` data bytes (0 to 7), the rest of
    // their data dropped; kWholeFrames ends it.
    static constexpr int kWholeFrames = -1;
    void SetShortFrames(int length) { shortLength_ = length; }

  protected:
    // Called for every frame the driver sends on the bus; push any answers.
    virtual void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers);

  private:
    void ApplyKnobs(std::vector<nican::CanFrame>& answers, size_t first) const;

    int id_ = 0;
    std::vector<nican::CanFrame> received_;
    bool neverSends_ = false;
    int shortLength_ = kWholeFrames;
};

}  // namespace tavrin::test
