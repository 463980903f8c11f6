/*
 * Frame builders for the tests and the base of the emulated devices. The constructor hooks a
 * callback onto the bus that records each frame, lets the subclass's OnFrame push answers, and
 * then runs ApplyKnobs over just the answers this device added.
 */
#include "tests/support/emulated_device.h"

#include <algorithm>

namespace tavrin::test {

nican::CanFrame DataFrame(uint32_t identifier, std::initializer_list<uint8_t> data) {
    nican::CanFrame frame;
    frame.Identifier = identifier;
    // Length counts every byte given, such as 10 for ten bytes, but only the first 8 are copied,
    // so an overlong frame keeps a length no bus frame has.
    frame.Length = static_cast<uint8_t>(data.size());
    std::copy_n(data.begin(), std::min<size_t>(data.size(), 8), frame.Data);
    return frame;
}

nican::CanFrame RemoteFrame(uint32_t identifier, uint8_t length) {
    nican::CanFrame frame;
    frame.Identifier = identifier;
    frame.Remote = true;
    frame.Length = length;
    return frame;
}

EmulatedDevice::EmulatedDevice(int bus) {
    id_ = nican::AttachDevice(
        bus, [this](const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
            received_.push_back(frame);
            const size_t first = answers.size();  // the bus may hold others' answers
            OnFrame(frame, answers);
            ApplyKnobs(answers, first);
        });
}

void EmulatedDevice::ApplyKnobs(std::vector<nican::CanFrame>& answers, size_t first) const {
    if (neverSends_) {
        // Cutting back to `first` drops only this device's answers and keeps the frames other
        // devices pushed before it.
        answers.resize(first);
        return;
    }
    if (shortLength_ < 0) return;
    // A length past 7 is held at 7, so SetShortFrames(10) still cuts an 8-byte answer to 7 bytes.
    const auto length = static_cast<uint8_t>(std::min(shortLength_, 7));
    for (size_t i = first; i < answers.size(); ++i) {
        nican::CanFrame& answer = answers[i];
        if (answer.Remote || answer.Length <= length) continue;
        answer.Length = length;
        // Zeroing the dropped bytes keeps them out of whole-frame comparisons.
        std::fill(answer.Data + length, answer.Data + 8, uint8_t{0});
    }
}

EmulatedDevice::~EmulatedDevice() {
    nican::DetachDevice(id_);
}

void EmulatedDevice::OnFrame(const nican::CanFrame&, std::vector<nican::CanFrame>&) {}

}  // namespace tavrin::test
