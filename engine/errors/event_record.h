// The last event delivered to the caller: its address, value and status word,
// as the event texts show them. The client, the event scan, the channel
// start-up and the first group file write them.
#pragma once

#include <cstdint>

#include "engine/errors/error_record.h"

namespace tavrin {

extern AddrWords EventAddr;
extern uint32_t EventData;
extern uint32_t EventStat;  // 128 at load

// The three words back to their load values.
void ResetEventRecord();

}  // namespace tavrin
