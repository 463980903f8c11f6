#include "tests/support/emulated_device.h"

#include <algorithm>

namespace tavrin::test {

EmulatedDevice::EmulatedDevice(int bus) {
    id_ = nican::AttachDevice(
        bus, [this](const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
            received_.push_back(frame);
            OnFrame(frame, answers);
        });
}

EmulatedDevice::~EmulatedDevice() {
    nican::DetachDevice(id_);
}

void EmulatedDevice::OnFrame(const nican::CanFrame&, std::vector<nican::CanFrame>&) {}

nican::CanFrame EmulatedDevice::MakeDataFrame(uint32_t identifier,
                                              std::initializer_list<uint8_t> data) {
    nican::CanFrame frame;
    frame.Identifier = identifier;
    frame.Length = static_cast<uint8_t>(std::min<size_t>(data.size(), 8));
    std::copy_n(data.begin(), frame.Length, frame.Data);
    return frame;
}

}  // namespace tavrin::test
