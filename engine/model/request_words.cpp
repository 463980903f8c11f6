/*
 * Defines the shared request words; they start at zero, and ResetRequestWords zeroes them again.
 */
#include "engine/model/request_words.h"

namespace tavrin {

AddrWords CurrAddress;
float CurrValue;
uint32_t CurrStatus;
int32_t LimitCheckFlag;

void ResetRequestWords() {
    CurrAddress = AddrWords{};
    CurrValue = 0;
    CurrStatus = 0;
    LimitCheckFlag = 0;
}

}  // namespace tavrin
