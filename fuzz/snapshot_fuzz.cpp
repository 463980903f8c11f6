// The snapshot reader on an arbitrary response buffer: the input fills
// RespMess from byte 0 (the rest stays zero). Every channel of node 0 is read
// through the unit reader, which must answer exactly as the single-channel
// reader; the levels outside the dump are refused; the group members and the
// scan history (which reads the whole dump) run over the same buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/api/engine_state.h"
#include "engine/model/scan_history.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "fuzz/fuzz_support.h"

using namespace tavrin;

namespace {

struct ChanRead {
    int32_t Result;
    float Value;
    uint32_t Status;
    bool operator==(const ChanRead& o) const {
        return Result == o.Result && std::memcmp(&Value, &o.Value, sizeof Value) == 0 &&
               Status == o.Status;
    }
};

ChanRead ReadOne(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanRead r{0, -1, 0xDEAD};
    r.Result = GetChanFromSnapshot(ReplyDump(), hs, nd, pr, un, ch, &r.Value, &r.Status);
    return r;
}

// Every channel through the unit reader. The single-channel reader walks
// from the start for each channel, so it checks every channel of one unit
// (picked by the input's last byte) and the first and last of the others.
void ReadEveryChannel(int32_t checkedUnit) {
    for (int32_t port = 0; port < 2; ++port) {
        for (int32_t unit = 0; unit < 16; ++unit) {
            SnapshotUnitReader reader(ReplyDump(), 0, 0, port, unit);
            bool checkAll = 16 * port + unit == checkedUnit;
            for (int32_t ch = 0; ch < kChanCount; ++ch) {
                ChanRead r{0, -1, 0xDEAD};
                r.Result = reader.Read(ch, &r.Value, &r.Status);
                if (checkAll || ch == 0 || ch == kChanCount - 1) {
                    fuzz::Require(r == ReadOne(0, 0, port, unit, ch),
                                  "the unit reader answers as the single-channel reader");
                }
                if (r.Result != 0) {
                    fuzz::Require(r.Value == 0 && r.Status == 1, "a failed read gives 0 and 1");
                }
            }
            // Back to an earlier channel: the reader starts the unit again.
            ChanRead again{0, -1, 0xDEAD};
            again.Result = reader.Read(unit, &again.Value, &again.Status);
            fuzz::Require(again == ReadOne(0, 0, port, unit, unit), "a read back in the unit");
        }
    }
}

void LevelsOutsideTheDump() {
    const int32_t bad[][5] = {{1, 0, 0, 0, 0},   {0, 1, 0, 0, 0},  {0, 0, 2, 0, 0},
                              {0, 0, -1, 0, 0},  {0, 0, 0, 16, 0}, {0, 0, 0, -1, 0},
                              {0, 0, 1, 15, 66}, {0, 0, 0, 0, -1}};
    for (const auto& a : bad) {
        ChanRead r = ReadOne(a[0], a[1], a[2], a[3], a[4]);
        fuzz::Require(r.Result != 0 && r.Value == 0 && r.Status == 1, "a level is refused");
    }
}

// Members of every kind: node-0 channels, empty ones and foreign addresses,
// and group and member numbers out of range.
void GroupMembers() {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        for (int32_t m = 0; m < kGroupMembers; ++m) {
            GroupTable[g][m] =
                GroupMember{0, 0, static_cast<uint8_t>(m % 3), static_cast<uint8_t>(5 * g + m),
                            static_cast<uint8_t>(m * 5)};
        }
        GroupTable[g][0].Hs = 99;
    }
    for (int32_t g = 0; g <= kGroupCount + 1; ++g) {
        for (int32_t m = -1; m <= kGroupMembers; ++m) {
            float value = 0;
            uint32_t status = 0;
            GetGroupMember(ReplyDump(), g, m, &value, &status);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterTempDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetEngineState();
    HistScanMax = 1;
    HistScanFile = std::fopen("Hst_Scan.dat", "w+");
    std::memcpy(RespMess, data, size < sizeof RespMess ? size : sizeof RespMess);

    ReadEveryChannel(size > 0 ? data[size - 1] % 32 : 0);
    LevelsOutsideTheDump();
    GroupMembers();
    // Two records with a scan between them, so the second rewinds the ring.
    for (int record = 0; record < 2; ++record) {
        ++ScanCounter;
        WriteReplyScanHistory(kReadyBit);
    }
    return 0;
}
