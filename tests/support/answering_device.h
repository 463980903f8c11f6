// An emulated CAN device that answers requests, with fault knobs: it can go
// silent, answer on a wrong identifier, or repeat its previous answer (stale
// data), for a number of answers or for good. The device classes build each
// answer and hand it to Answer, which applies the knob.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/emulated_device.h"

namespace tavrin::test {

enum class AnswerFault {
    None,
    Silent,       // the frame is acknowledged, but no answer goes out
    WrongAnswer,  // the answer goes out on another identifier
    StaleData,    // the answer repeats the one last sent on its identifier
};

class AnsweringDevice : public EmulatedDevice {
  public:
    using EmulatedDevice::EmulatedDevice;

    static constexpr int kForGood = -1;
    // The next `answers` answers (kForGood: all of them) take `fault`.
    void SetFault(AnswerFault fault, int answers = kForGood);
    // Answers that have gone out, as sent (after the knob).
    int AnswersSent() const { return answersSent_; }

  protected:
    // Puts `answer` out, as the knob says; `wrongIdentifier` is where a wrong
    // answer goes.
    void Answer(const nican::CanFrame& answer, uint32_t wrongIdentifier,
                std::vector<nican::CanFrame>& answers);

  private:
    AnswerFault fault_ = AnswerFault::None;
    int faultLeft_ = 0;
    int answersSent_ = 0;
    std::map<uint32_t, nican::CanFrame> lastSent_;  // by identifier
};

}  // namespace tavrin::test
