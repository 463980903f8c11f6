/*
 * Passes each answer a device class builds through the fault knob set by SetFault and records what
 * went out. The record of the last frame sent per identifier is what StaleData replays.
 */
#include "tests/support/answering_device.h"

namespace tavrin::test {

void AnsweringDevice::SetFault(AnswerFault fault, int answers) {
    fault_ = fault;
    faultLeft_ = answers;
}

void AnsweringDevice::Answer(const nican::CanFrame& answer, uint32_t wrongIdentifier,
                             std::vector<nican::CanFrame>& answers) {
    // A negative count (kForGood) is never decremented, so the fault stays on for good, while zero
    // means no fault. For example, after SetFault(WrongAnswer, 2) the count goes 2 to 1 to 0 and
    // the third answer is clean.
    AnswerFault fault = faultLeft_ != 0 ? fault_ : AnswerFault::None;
    if (faultLeft_ > 0) --faultLeft_;
    nican::CanFrame out = answer;
    switch (fault) {
        case AnswerFault::Silent:
            // Returning here leaves lastSent_ and answersSent_ untouched, so a silenced answer
            // neither counts nor becomes stale data.
            return;
        case AnswerFault::WrongAnswer:
            out.Identifier = wrongIdentifier;
            break;
        case AnswerFault::StaleData: {
            auto last = lastSent_.find(answer.Identifier);
            // With nothing sent yet on this identifier, the fresh answer goes out unchanged.
            if (last != lastSent_.end()) out = last->second;
            break;
        }
        case AnswerFault::None:
            break;
    }
    // Keyed by the identifier actually sent, so a wrong answer is remembered under the wrong
    // identifier, not the one it was built for.
    lastSent_[out.Identifier] = out;
    answers.push_back(out);
    ++answersSent_;
}

}  // namespace tavrin::test
