/*
 * Emulates a crate on a virtual bus that answers on identifiers function x 0x80 + address. Tests
 * load data and status fragments with the setters. OnFrame answers remote requests for status
 * fragment 0 and the data fragments, records command words, and answers status requests. Each
 * answer goes through the Answer method of AnsweringDevice, together with the identifier one
 * function step higher.
 */
#include "tests/support/emulated_crate.h"

#include <algorithm>

namespace tavrin::test {

namespace {

constexpr uint32_t kFunction = 0x80;  // identifier = function x 0x80 + address
constexpr uint32_t kStatus0 = 0, kCommand = 1, kFirstData = 2, kLastData = 7;
constexpr uint32_t kStatusAnswerLow = 9, kStatusRequestLow = 10;
constexpr uint32_t kStatusAnswerHigh = 11, kStatusRequestHigh = 12;

}  // namespace

EmulatedCrate::EmulatedCrate(int bus, uint8_t address) : AnsweringDevice(bus), address_(address) {}

void EmulatedCrate::SetData(int frag, const std::array<uint8_t, 8>& bytes) {
    if (frag >= 0 && frag < kDataFragments) data_[frag] = bytes;
}

void EmulatedCrate::SetStatus(int frag, int pos, uint16_t word) {
    if (frag >= 0 && frag < kStatusFragments && pos >= 0 && pos < 4) status_[frag][pos] = word;
}

nican::CanFrame EmulatedCrate::StatusFrame(uint32_t identifier, int frag) const {
    nican::CanFrame frame;
    frame.Identifier = identifier;
    frame.Length = 8;
    for (int k = 0; k < 4; ++k) {
        frame.Data[2 * k] = static_cast<uint8_t>(status_[frag][k]);
        frame.Data[2 * k + 1] = static_cast<uint8_t>(status_[frag][k] >> 8);
    }
    return frame;
}

void EmulatedCrate::OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) {
    // With address 5, identifier 0x105 passes and has function 2, the first data fragment.
    if ((frame.Identifier & (kFunction - 1)) != address_) return;
    const uint32_t function = frame.Identifier / kFunction;
    const uint32_t wrong = frame.Identifier + kFunction;
    if (frame.Remote) {
        if (function == kStatus0) {
            Answer(StatusFrame(frame.Identifier, 0), wrong, answers);
        } else if (function >= kFirstData && function <= kLastData) {
            nican::CanFrame answer;
            answer.Identifier = frame.Identifier;
            answer.Length = 8;
            // Functions 2-7 map to data fragments 0-5.
            std::copy_n(data_[function - kFirstData].begin(), 8, answer.Data);
            Answer(answer, wrong, answers);
        }
        return;
    }
    if (function == kCommand && frame.Length >= 2) {
        // Command words are little-endian and kept in the order they arrive; shorter frames fall
        // through and get no answer.
        commands_.push_back(static_cast<uint16_t>(frame.Data[0] | frame.Data[1] << 8));
        return;
    }
    if (frame.Length < 1) return;
    const int byte = frame.Data[0];
    if (function == kStatusRequestLow && byte >= 0x80 && byte <= 0x89) {
        const uint32_t to = kStatusAnswerLow * kFunction + address_;
        // Request bytes 0x80-0x89 select status fragments 2-11.
        Answer(StatusFrame(to, byte - 0x7E), to + kFunction, answers);
    } else if (function == kStatusRequestHigh && byte >= 0x80 && byte <= 0x83) {
        const uint32_t to = kStatusAnswerHigh * kFunction + address_;
        // Request bytes 0x80-0x83 select status fragments 12-15.
        Answer(StatusFrame(to, byte - 0x74), to + kFunction, answers);
    }
}

}  // namespace tavrin::test
