// Mapping of a five-part channel address to the node record, the unit record
// and the fragment slot inside the unit record.
#pragma once

#include <cstdint>

#include "engine/model/tables.h"

namespace tavrin {

// A level that names nothing below it: channel 99 is a unit's state word, unit
// 99 a port's; the lower levels of a system request; and the level of a
// recorded error that does not concern it.
inline constexpr int32_t kLevelNone = 99;
// A level a request does not address: the lower levels of a host, node or unit
// request, the InfoAddr levels a reply does not concern and, in all five levels
// of WaitDCSevent, the next entry of the event watch list.
inline constexpr int32_t kNotAddressed = 100;

// Node and unit record of (Hs, Nd, Pr, Un). 0, or 0x101 (recorded) with both outputs -1.
int GetUnitIndex(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t* node, int32_t* unit);

// Fragment and position of channel ch in unit record `unit`. 0; 1 for a negative
// channel; 0x201 for ChanBytes 0; 0x301 past the last fragment (outputs 19 and 9
// on failure). Records nothing.
int GetChanFragment(int32_t unit, int32_t ch, int32_t* frag, int32_t* pos);

// The PortTab index of the port addressed by host, node and the node's port.
inline int32_t PortIndexOf(int32_t hs, int32_t nd, int32_t pr) {
    return pr + 2 * nd + 2 * hs;
}

// The channel value layout: ChanBytes bytes of Fragm[frag], little-endian, from
// byte pos x ChanBytes. Both refuse (false) a slot whose bytes would pass byte 7
// or a ChanBytes outside 1-8, and touch nothing then.
bool GetChanValue(const UnitRec& unit, int32_t frag, int32_t pos, uint64_t* value);
bool PutChanValue(UnitRec& unit, int32_t frag, int32_t pos, uint64_t value);

}  // namespace tavrin
