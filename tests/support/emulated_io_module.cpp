/*
 * Emulates a CANopen I/O module. OnFrame routes NMT frames to Nmt, which moves state_, and handles
 * PDOs only while the module is operational. Remote requests are answered with InputFrame built
 * from inputs_, and receive PDO data goes to TakeOutputs. Kind sets the frame layout and whether
 * the second PDO pair is served.
 */
#include "tests/support/emulated_io_module.h"

namespace tavrin::test {

namespace {

constexpr uint32_t kNmt = 0x000;
constexpr uint32_t kTxPdo1 = 0x180, kTxPdo2 = 0x280;
constexpr uint32_t kRxPdo1 = 0x200, kRxPdo2 = 0x300;
constexpr int kDigitalBytes = 3;
constexpr int kWordsPerFrame = 4;

}  // namespace

EmulatedIoModule::EmulatedIoModule(int bus, uint8_t nodeId, Kind kind)
    : AnsweringDevice(bus), id_(nodeId), kind_(kind) {}

void EmulatedIoModule::SetInput(int k, uint16_t word) {
    if (k >= 0 && k < static_cast<int>(inputs_.size())) inputs_[k] = word;
}

int EmulatedIoModule::Output(int k) const {
    return k >= 0 && k < static_cast<int>(outputs_.size()) ? outputs_[k] : -1;
}

void EmulatedIoModule::Nmt(const nican::CanFrame& frame) {
    // Only a two-byte data frame addressed to node 0 (all nodes) or to this node counts: {0x01, 5}
    // starts node 5 and node 6 ignores it. An unknown command leaves the state as it is.
    if (frame.Remote || frame.Length != 2 || (frame.Data[1] != 0 && frame.Data[1] != id_)) return;
    switch (frame.Data[0]) {
        case 0x01:
            state_ = NmtState::Operational;
            break;
        case 0x02:
            state_ = NmtState::Stopped;
            break;
        case 0x80:
        case 0x81:
        case 0x82:
            state_ = NmtState::PreOperational;
            break;
        default:
            break;
    }
}

nican::CanFrame EmulatedIoModule::InputFrame(uint32_t function) const {
    nican::CanFrame frame;
    frame.Identifier = function + id_;
    if (kind_ == Kind::Digital) {
        frame.Length = kDigitalBytes;
        // Each digital input keeps only the low byte of its word.
        for (int k = 0; k < kDigitalBytes; ++k) frame.Data[k] = static_cast<uint8_t>(inputs_[k]);
        return frame;
    }
    frame.Length = 8;
    // In an analogue module, 0x180 + N carries inputs 0-3 and the other function carries inputs
    // 4-7, each word little-endian.
    const int first = function == kTxPdo1 ? 0 : kWordsPerFrame;
    for (int k = 0; k < kWordsPerFrame; ++k) {
        frame.Data[2 * k] = static_cast<uint8_t>(inputs_[first + k]);
        frame.Data[2 * k + 1] = static_cast<uint8_t>(inputs_[first + k] >> 8);
    }
    return frame;
}

void EmulatedIoModule::TakeOutputs(int first, const nican::CanFrame& frame) {
    // The count goes up even when the frame is too short to set any output.
    ++outputFrames_;
    if (kind_ == Kind::Digital) {
        for (int k = 0; k < kDigitalBytes && k < frame.Length; ++k) outputs_[k] = frame.Data[k];
        return;
    }
    for (int k = 0; k < kWordsPerFrame && 2 * k + 1 < frame.Length; ++k) {
        // Two little-endian bytes make a word, which is shifted down 4 to its upper 12 bits: bytes
        // 0x30, 0x12 give 0x1230 and output 0x123. A short frame sets only its whole words.
        outputs_[first + k] = (frame.Data[2 * k] | frame.Data[2 * k + 1] << 8) >> 4;
    }
}

void EmulatedIoModule::OnFrame(const nican::CanFrame& frame,
                               std::vector<nican::CanFrame>& answers) {
    if (frame.Identifier == kNmt) {
        Nmt(frame);
        return;
    }
    if (state_ != NmtState::Operational) return;
    const bool analogue = kind_ == Kind::Analogue;
    if (frame.Remote) {
        if (frame.Identifier == kTxPdo1 + id_) {
            // The other transmit PDO's identifier is passed along with the answer.
            Answer(InputFrame(kTxPdo1), kTxPdo2 + id_, answers);
        } else if (analogue && frame.Identifier == kTxPdo2 + id_) {
            Answer(InputFrame(kTxPdo2), kTxPdo1 + id_, answers);
        }
        return;
    }
    if (frame.Identifier == kRxPdo1 + id_) {
        TakeOutputs(0, frame);
    } else if (analogue && frame.Identifier == kRxPdo2 + id_) {
        TakeOutputs(kWordsPerFrame, frame);
    }
}

}  // namespace tavrin::test
