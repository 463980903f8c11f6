/*
 * Holds the last event's address, data and status words, with a reset.
 */
#include "engine/errors/event_record.h"

namespace tavrin {

AddrWords EventAddr;
uint32_t EventData;
uint32_t EventStat = 128;

void ResetEventRecord() {
    EventAddr = AddrWords{};
    EventData = 0;
    EventStat = 128;
}

}  // namespace tavrin
