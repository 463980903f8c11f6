#include "engine/model/snapshot_reader.h"

#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "engine/model/value_code.h"

namespace tavrin {

namespace {

constexpr float kEmptyMemberValue = -9999.9f;
constexpr uint32_t kEmptyMemberStatus = 153;

// A position inside the system block and the block's end, as offsets into the dump.
struct DumpWalk {
    DumpBytes Dump;
    int Pos;
    int End;
};

// Over the length word of the block at the position, into its first child.
int32_t StepIn(DumpWalk& w) {
    if (w.Pos + 2 > w.End) return ErrMessDataTooShort;
    w.Pos += 2;
    return 0;
}

// Over `count` sibling blocks by their lengths.
int32_t StepOverBlocks(DumpWalk& w, int count) {
    for (int i = 0; i < count; ++i) {
        if (w.Pos + 2 > w.End) return ErrMessDataTooShort;
        w.Pos += GetLe16(&w.Dump[w.Pos]);
        if (w.Pos > w.End) return ErrMessDataTooShort;
    }
    return 0;
}

// Over `count` items, each sized by the count in its first byte.
int32_t StepOverItems(DumpWalk& w, int count) {
    for (int i = 0; i < count; ++i) {
        if (w.Pos >= w.End) return ErrMessDataTooShort;
        w.Pos += NumberCodeSize(w.Dump[w.Pos]);
        if (w.Pos > w.End) return ErrMessDataTooShort;
    }
    return 0;
}

// Decodes the number item at the position; every byte must lie in the block.
int32_t ReadNumberItem(DumpWalk& w, ErrorCode notNumber, int32_t* i, float* f) {
    if (w.Pos >= w.End) return ErrMessDataTooShort;
    uint8_t first = w.Dump[w.Pos];
    int size = NumberCodeSize(first);
    if (IsStringHeader(first) || size == 0 || size > kNumberCodeMax) return notNumber;
    if (w.Pos + size > w.End) return ErrMessDataTooShort;
    char text[kDecodedTextBytes];
    DecodeValueCode(&w.Dump[w.Pos], i, f, text);
    w.Pos += size;
    return 0;
}

// The first item of a unit block: the levels checked, the blocks walked.
int32_t FindUnit(int32_t host, int32_t node, int32_t port, int32_t unit, DumpWalk& w) {
    const int size = static_cast<int>(w.Dump.size());
    if (size < 2) return ErrMessTooLong;
    int length = GetLe16(&w.Dump[0]);
    if (length > size) return ErrMessTooLong;
    w.Pos = 2;
    w.End = length;
    int32_t r = 0;
    if (host != 0) return ErrHostInfoNotFound;
    if ((r = StepIn(w)) != 0) return r;
    if (node != 0) return ErrNodeInfoNotFound;
    if ((r = StepIn(w)) != 0) return r;
    if (port < 0 || port > 1) return ErrPortInfoNotFound;
    if ((r = StepOverBlocks(w, port)) != 0 || (r = StepIn(w)) != 0) return r;
    if (unit < 0 || unit >= kUnitsPerPort) return ErrUnitInfoNotFound;
    if ((r = StepOverBlocks(w, unit)) != 0 || (r = StepIn(w)) != 0) return r;
    return 0;
}

}  // namespace

SnapshotUnitReader::SnapshotUnitReader(DumpBytes dump, int32_t host, int32_t node, int32_t port,
                                       int32_t unit)
    : dump_(dump), host_(host), node_(node), port_(port), unit_(unit) {
    DumpWalk w{dump, 0, 0};
    unitFound_ = FindUnit(host, node, port, unit, w);
    unitPos_ = pos_ = w.Pos;
    end_ = w.End;
    chan_ = 0;
}

// Moves to the value item of `chan` by stepping over the items before it.
// A step that fails fails for every later channel too, so the place is kept.
int32_t SnapshotUnitReader::Locate(int32_t chan) {
    if (unitFound_ != 0) return unitFound_;
    if (chan < 0 || chan >= kChanCount) return ErrChanInfoNotFound;
    if (chan < chan_) {
        pos_ = unitPos_;
        chan_ = 0;
    }
    DumpWalk w{dump_, pos_, end_};
    int32_t r = StepOverItems(w, 2 * (chan - chan_));
    if (r != 0) return r;
    pos_ = w.Pos;
    chan_ = chan;
    return 0;
}

int32_t SnapshotUnitReader::Read(int32_t chan, float* value, uint32_t* status) {
    int32_t r = Locate(chan);
    DumpWalk w{dump_, pos_, end_};
    int32_t valueInt = 0, statusInt = 0;
    float valueFloat = 0, statusFloat = 0;
    if (r == 0) r = ReadNumberItem(w, ErrValueNotNumber, &valueInt, &valueFloat);
    if (r == 0) r = ReadNumberItem(w, ErrStatusNotNumber, &statusInt, &statusFloat);
    if (r != 0) {
        *value = 0;
        *status = 1;
        SetDCSerror(r, host_, node_, port_, unit_, chan);
        return r;
    }
    *value = valueFloat;
    *status = static_cast<uint32_t>(statusInt);
    return 0;
}

int32_t GetChanFromSnapshot(DumpBytes dump, int32_t host, int32_t node, int32_t port, int32_t unit,
                            int32_t chan, float* value, uint32_t* status) {
    return SnapshotUnitReader(dump, host, node, port, unit).Read(chan, value, status);
}

int32_t GetGroupMember(DumpBytes dump, int32_t group, int32_t member, float* value,
                       uint32_t* status) {
    if (group >= 1 && group <= kGroupCount && member >= 0 && member < kGroupMembers) {
        const GroupMember& m = GroupTable[group - 1][member];
        if (m.Hs == 0 && m.Nd == 0 && m.Pr < 2 && m.Un < kUnitsPerPort && m.Ch < kChanCount) {
            GetChanFromSnapshot(dump, m.Hs, m.Nd, m.Pr, m.Un, m.Ch, value, status);
            return 0;
        }
        if (m.Hs == 99) {
            *value = kEmptyMemberValue;
            *status = kEmptyMemberStatus;
            return 0;
        }
    }
    *value = 0;
    *status = 0;
    SetDCSerror(ErrGroupMemberAddress, 99, group, member, 99, 99);
    return ErrGroupMemberAddress;
}

}  // namespace tavrin
