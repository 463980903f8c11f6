// The words of the current request, shared by every layer that takes part in
// one: the client and the channel scan set the address, the scan history and
// the group display read channels through the value and status words, the
// executor and the client set the limit-byte choice that the scan dump follows,
// and the mailbox reset clears the value and that choice.
#pragma once

#include <cstdint>

#include "engine/errors/error_record.h"

namespace tavrin {

extern AddrWords CurrAddress;
extern float CurrValue;
extern uint32_t CurrStatus;
extern int32_t LimitCheckFlag;  // 1: the dump carries limit bytes (ReadAllLim)

// All four back to 0.
void ResetRequestWords();

}  // namespace tavrin
