// An emulated CAN I/O module (CANopen node N) on the virtual bus, analogue or
// digital, as a real one behaves:
// - NMT (identifier 0, data {command, N or 0 for all}): start 1 makes it
//   operational, stop 2 stopped, 0x80 and the resets 0x81 / 0x82
//   pre-operational; it starts pre-operational. PDOs work only while it is
//   operational.
// - Analogue: eight inputs as 16-bit words (the reading in the upper 12 bits),
//   sent four a frame in the transmit PDOs 0x180 + N (inputs 0-3) and 0x280 + N
//   (inputs 4-7) on a remote request of either; eight outputs taken from the
//   receive PDOs 0x200 + N (outputs 0-3) and 0x300 + N (outputs 4-7), each the
//   upper 12 bits of its word.
// - Digital: 24 inputs in three bytes, sent in the transmit PDO 0x180 + N on a
//   remote request; 24 outputs taken from bytes 0-2 of the receive PDO 0x200 + N.
// A wrong answer goes out on the other transmit PDO (0x280 + N for 0x180 + N and
// back).
#pragma once

#include <array>
#include <cstdint>

#include "tests/support/answering_device.h"

namespace tavrin::test {

class EmulatedIoModule : public AnsweringDevice {
  public:
    enum class Kind { Analogue, Digital };
    enum class NmtState { PreOperational, Operational, Stopped };

    EmulatedIoModule(int bus, uint8_t nodeId, Kind kind);

    // Analogue: input k (0-7) as its 16-bit word; digital: input byte k (0-2).
    void SetInput(int k, uint16_t word);
    // Analogue: output k (0-7), the upper 12 bits of its last word; digital:
    // output byte k (0-2). -1 until a receive PDO set it.
    int Output(int k) const;
    // Receive PDOs taken, in all.
    int OutputFrames() const { return outputFrames_; }
    NmtState State() const { return state_; }

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override;

  private:
    void Nmt(const nican::CanFrame& frame);
    void TakeOutputs(int first, const nican::CanFrame& frame);
    nican::CanFrame InputFrame(uint32_t function) const;

    uint8_t id_;
    Kind kind_;
    NmtState state_ = NmtState::PreOperational;
    std::array<uint16_t, 8> inputs_{};
    std::array<int, 8> outputs_{-1, -1, -1, -1, -1, -1, -1, -1};
    int outputFrames_ = 0;
};

}  // namespace tavrin::test
