// The snapshot reader: finds one channel in a scan dump (the layout of
// engine/requests/scan_dump.h) and decodes its value and status items. It
// reads whatever the bytes hold; the walk never leaves the system block, and
// the system block never leaves the bytes.
#pragma once

#include <cstdint>
#include <span>

#include "engine/errors/error_code.h"

namespace tavrin {

// A scan dump as a reply carries it: the bytes from the system block's length
// word to the end of the message buffer.
using DumpBytes = std::span<const uint8_t>;

inline constexpr ErrorCode ErrMessTooLong = 0x8e701;       // system block passes the bytes
inline constexpr ErrorCode ErrHostInfoNotFound = 0x8e801;  // host not 0
inline constexpr ErrorCode ErrNodeInfoNotFound = 0x8e901;  // node not 0
inline constexpr ErrorCode ErrPortInfoNotFound = 0x8ea01;  // port outside 0-1
inline constexpr ErrorCode ErrUnitInfoNotFound = 0x8eb01;  // unit outside 0-15
inline constexpr ErrorCode ErrChanInfoNotFound = 0x8ec01;  // channel outside 0-65
inline constexpr ErrorCode ErrMessDataTooShort = 0x8ed01;  // the walk would pass the block's end
inline constexpr ErrorCode ErrValueNotNumber = 0x8f101;    // value item is no number item
inline constexpr ErrorCode ErrStatusNotNumber = 0x8f201;   // status item is no number item
inline constexpr ErrorCode ErrGroupMemberAddress = EngineError(ProcInitDCShost, ActHostMax);

// The value and status of one channel of the dump. On failure value 0 and
// status 1, and the code is recorded at the given address.
int32_t GetChanFromSnapshot(DumpBytes dump, int32_t host, int32_t node, int32_t port, int32_t unit,
                            int32_t chan, float* value, uint32_t* status);

// Reads channels of one unit with exactly the results (and recorded
// failures) of GetChanFromSnapshot, but keeps its place in the dump, so
// reading a unit's channels in ascending order walks the dump once.
// Valid only while the dump's bytes are not changed.
class SnapshotUnitReader {
  public:
    SnapshotUnitReader(DumpBytes dump, int32_t host, int32_t node, int32_t port, int32_t unit);
    int32_t Read(int32_t chan, float* value, uint32_t* status);

  private:
    int32_t Locate(int32_t chan);

    DumpBytes dump_;
    int32_t host_, node_, port_, unit_;
    int32_t unitFound_;  // 0, or why the unit's items cannot be reached
    int unitPos_;        // the unit's first item
    int end_;            // end of the system block
    int pos_;            // the value item of channel chan_
    int32_t chan_;
};

// Member 0-15 of group 1-4 (GroupTable record group - 1): a node-0 channel is
// read from the dump and 0 returned whatever the reader gave; an empty member
// (host 99) gives -9999.9 and status 153. Any other address, and a group or
// member out of range, records 0x10801 at (99, group, member, 99, 99) and
// returns it with value 0 and status 0.
int32_t GetGroupMember(DumpBytes dump, int32_t group, int32_t member, float* value,
                       uint32_t* status);

}  // namespace tavrin
