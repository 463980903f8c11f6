// The host initialisation and the group loader on one arbitrary file: the
// first input byte picks which of the ten files the rest of the input
// replaces (its value modulo 10) and whether the dump carries values or limit
// bytes (its tenth modulo 2); the other nine files are the fixture system. After the load, whatever
// it returned, everything a later operation takes from the tables must stay
// inside them, every configured channel's reading must convert and class by
// its loaded formula and limit set, a scan dump of the tables that is written
// must read back with every channel's status word, and the recorded error
// must turn into its texts. The fixture host does not simulate, so readings
// are converted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/sim/sim.h"
#include "engine/api/engine_state.h"
#include "engine/calib/calib.h"
#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/config_files.h"
#include "engine/model/group_file.h"
#include "engine/model/host_init.h"
#include "engine/model/request_words.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/text_file.h"

using namespace tavrin;

namespace {

std::vector<fuzz::FixtureFile> fixture;

bool IsMemberAddress(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    return hs == 0 && nd == 0 && pr >= 0 && pr < 2 && un >= 0 && un < 16 && ch >= 0 &&
           ch < kChanCount;
}

bool IsUnset(const AddrWords& a) {
    return a.Hs == 99 && a.Nd == 99 && a.Pr == 99 && a.Un == 99 && a.Ch == 99;
}

void CheckUnitSizes(const UnitRec& unit) {
    fuzz::Require(unit.ChanBytes <= 8, "ChanBytes is 0-8");
    fuzz::Require(unit.FragBytes <= 8 && unit.FragLen <= 8, "FragBytes and FragLen are 0-8");
}

// Every channel of every unit: its place lies inside its fragment.
void CheckChannelPlaces() {
    for (int32_t u = 0; u < kUnitCount; ++u) {
        CheckUnitSizes(UnitTab[u]);
        CheckUnitSizes(SimUnitTab[u]);
        for (int32_t ch = 0; ch < kChanCount; ++ch) {
            int32_t frag = 0, pos = 0;
            if (GetChanFragment(u, ch, &frag, &pos) != 0) continue;
            fuzz::Require(frag >= 0 && frag < kFragCount && pos >= 0 && pos < kFragPositions,
                          "a channel's place lies inside the unit record");
            uint64_t value = 0;
            GetChanValue(UnitTab[u], frag, pos, &value);
        }
    }
}

// A reading of every configured channel of the loaded units through its
// formula, coefficients, reference channel and limit set.
void ConvertConfiguredChannels() {
    for (int32_t nd = 0; nd < kNodeCount; ++nd) {
        for (int32_t pr = 0; pr < 2; ++pr) {
            for (int32_t un = 0; un < UnitLimitOf(nd); ++un) {
                int32_t node = 0, u = 0;
                if (GetUnitIndex(0, nd, pr, un, &node, &u) != 0) continue;
                for (int32_t ch = 0; ch < kChanCount; ++ch) {
                    int32_t frag = 0, pos = 0;
                    if (GetChanFragment(u, ch, &frag, &pos) != 0) continue;
                    if (StateOf(UnitTab[u].Csts[frag][pos]) == kStateOff) continue;
                    const int32_t set = UnitTab[u].LimitNo[frag][pos];
                    const float* l = LimitSetOf(set);
                    for (int32_t raw : {0, 40000, -7}) {
                        float v = ChanRawToPhys(0, nd, pr, un, ch, raw);
                        ClassLimits(v, set);
                        uint8_t byte = PhysToLimitByte(v, l[1], l[2], l[3], l[4], l[5]);
                        LimitByteToPhys(byte, l[1], l[2], l[3], l[4], l[5]);
                    }
                }
            }
        }
    }
}

// Readings that differ from channel to channel.
void FillFragments() {
    for (int u = 0; u < kUnitCount; ++u) {
        for (int f = 0; f < kFragCount; ++f) {
            for (int p = 0; p < kFragPositions; ++p) {
                UnitTab[u].Fragm[f][p] = static_cast<uint8_t>(37 * u + 11 * f + 3 * p);
            }
        }
    }
}

// The dump of the loaded tables, with values or with limit bytes.
void DumpAndReadBack(bool limitBytes) {
    LimitCheckFlag = limitBytes ? 1 : 0;
    PutLe16(&RespMess[kMessHeaderBytes], 0);  // the executor clears it before a dump
    int32_t written = GetScanInfo();
    LimitCheckFlag = 0;
    if (written != 0) return;
    for (int32_t pr = 0; pr < 2; ++pr) {
        for (int32_t un = 0; un < 16; ++un) {
            int32_t node = 0, u = 0;
            fuzz::Require(GetUnitIndex(0, 0, pr, un, &node, &u) == 0, "node-0 unit record");
            SnapshotUnitReader reader(ReplyDump(), 0, 0, pr, un);
            for (int32_t ch = 0; ch < kChanCount; ++ch) {
                float value = 0;
                uint32_t status = 0;
                fuzz::Require(reader.Read(ch, &value, &status) == 0,
                              "every channel of a written dump reads back");
                int32_t frag = 0, pos = 0;
                fuzz::Require(GetChanFragment(u, ch, &frag, &pos) == 0,
                              "a written dump placed every channel");
                fuzz::Require(status == UnitTab[u].Csts[frag][pos],
                              "the dump carries each channel's status word");
            }
        }
    }
}

void CheckWatchAndGroups() {
    for (const WatchEntry& e : EventWatchTable) {
        if (e.Mode == 0) continue;
        fuzz::Require(e.Hs == 0 && e.Nd < kNodeCount && e.Pr < 2 && e.Un < UnitLimitOf(e.Nd) &&
                          e.Ch < kChanCount,
                      "a watched channel has a real address");
    }
    for (const auto& group : GroupTable) {
        for (const GroupMember& m : group) {
            fuzz::Require(m.Hs == 99 || IsMemberAddress(m.Hs, m.Nd, m.Pr, m.Un, m.Ch),
                          "a group member is empty or a node-0 channel");
        }
    }
    for (const AddrWords* a : {&WriteAddr, &ReadAddr}) {
        fuzz::Require(IsUnset(*a) || IsMemberAddress(a->Hs, a->Nd, a->Pr, a->Un, a->Ch),
                      "the Write and Read channels are unset or node-0 channels");
    }
}

void TextsOfTheRecordedError() {
    char text[256];
    for (int32_t mode : {kTextHeader, kTextMessage}) {
        GetErrorStrings(ErrorRecord.LastErrorCode, 1, mode, text, sizeof text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterTempDir();
    fixture = fuzz::FixtureFiles(fuzz::FixtureSystem(0));
    for (const fuzz::FixtureFile& f : fixture) test::WriteTextFile(f.Name, f.Text);
    fuzz::Require(InitDCShost(0) == 0 && GetScanInfo() == 0, "the fixture loads and dumps");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t which = data[0] % fixture.size();
    const fuzz::FixtureFile& replaced = fixture[which];
    test::WriteTextFile(replaced.Name, fuzz::AsText(data + 1, size - 1));

    ResetEngineState();
    if (which < fuzz::kConfigFileCount) {
        InitDCShost(0);
        CheckChannelPlaces();
        FillFragments();
        ConvertConfiguredChannels();
        DumpAndReadBack(data[0] / fixture.size() % 2 == 1);
    } else {
        // The configuration is the fixture's and is not loaded: only the
        // groups' reset matters.
        ResetSystemModel();
    }
    for (int32_t g = 0; g < kGroupCount; ++g) ReadGroupFile(g);
    CheckWatchAndGroups();
    TextsOfTheRecordedError();

    test::WriteTextFile(replaced.Name, replaced.Text);
    return 0;
}
