// The host initialisation and the group loader on one arbitrary file: the
// first input byte picks which of the ten files the rest of the input
// replaces; the other nine are the fixture system. After the load, whatever
// it returned, everything a later operation takes from the tables must stay
// inside them, and the recorded error must turn into its texts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "engine/model/address.h"
#include "engine/model/config_files.h"
#include "engine/model/group_file.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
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
    fixture = fuzz::FixtureFiles(fuzz::FixtureSystem());
    for (const fuzz::FixtureFile& f : fixture) test::WriteTextFile(f.Name, f.Text);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::FixtureFile& replaced = fixture[data[0] % fixture.size()];
    test::WriteTextFile(replaced.Name, fuzz::AsText(data + 1, size - 1));

    InitDCShost(0);
    for (int32_t g = 0; g < kGroupCount; ++g) ReadGroupFile(g);
    CheckChannelPlaces();
    CheckWatchAndGroups();
    TextsOfTheRecordedError();

    test::WriteTextFile(replaced.Name, replaced.Text);
    return 0;
}
