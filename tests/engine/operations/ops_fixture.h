// Test set-up of the device operations: a system written straight into the
// tables, and recording stand-ins of the device families behind the dispatch,
// whose results a test chooses (the simulator never fails on its own).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "engine/operations/dispatch.h"
#include "engine/requests/system_setup.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

enum FakeOp {
    FInitNode,
    FInitUnit,
    FSendStat,
    FTakeStat,
    FSendData,
    FTakeData,
    FSendStri,
    FTakeStri,
    FEvent,
    FClosUnit,
    FClosNode,
    FOpCount
};

inline constexpr int kFamilyCount = 5;
inline const char* const kFamilyNames[kFamilyCount] = {"Sim", "Trunvalex", "Vorq", "Crate",
                                                       "Serial"};
inline const char* const kOpNames[FOpCount] = {"InitNode", "InitUnit", "SendStat", "TakeStat",
                                               "SendData", "TakeData", "SendStri", "TakeStri",
                                               "Event",    "ClosUnit", "ClosNode"};

// Calls made, as "Family.Op(h,n,p,u,c)" with the arguments the op takes.
inline std::vector<std::string> gFakeCalls;
// Result each family gives for each operation (0 unless a test sets it).
inline int gFakeResult[kFamilyCount][FOpCount];
// A hook run inside a call (e.g. to leave data in the image), or null.
inline void (*gFakeAction[kFamilyCount][FOpCount])(int32_t h, int32_t n, int32_t p, int32_t u,
                                                   int32_t c);

inline int FakeCall(int f, int op, std::vector<int32_t> args) {
    std::string s = std::string(kFamilyNames[f]) + "." + kOpNames[op] + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + std::to_string(args[i]);
    gFakeCalls.push_back(s + ")");
    if (gFakeAction[f][op] != nullptr) {
        args.resize(5, 0);
        gFakeAction[f][op](args[0], args[1], args[2], args[3], args[4]);
    }
    return gFakeResult[f][op];
}

template <int F>
struct FakeFamily {
    static int InitNode(int32_t h, int32_t n, int32_t p) {
        return FakeCall(F, FInitNode, {h, n, p});
    }
    static int InitUnit(int32_t h, int32_t n, int32_t p, int32_t u) {
        return FakeCall(F, FInitUnit, {h, n, p, u});
    }
    static int ClosUnit(int32_t h, int32_t n, int32_t p, int32_t u) {
        return FakeCall(F, FClosUnit, {h, n, p, u});
    }
    static int ClosNode(int32_t h, int32_t n) { return FakeCall(F, FClosNode, {h, n}); }
    template <int Op>
    static int Chan(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
        return FakeCall(F, Op, {h, n, p, u, c});
    }
    static constexpr BackEnd Table() {
        return {kFamilyNames[F],  &InitNode,        &InitUnit,        &Chan<FSendStat>,
                &Chan<FTakeStat>, &Chan<FSendData>, &Chan<FTakeData>, &Chan<FSendStri>,
                &Chan<FTakeStri>, &Chan<FEvent>,    &ClosUnit,        &ClosNode};
    }
};

inline const BackEnd kFakeTables[kFamilyCount] = {FakeFamily<0>::Table(), FakeFamily<1>::Table(),
                                                  FakeFamily<2>::Table(), FakeFamily<3>::Table(),
                                                  FakeFamily<4>::Table()};
inline const BackEnd kAbsentFamily = {"Absent"};
inline bool gFamilyAbsent[kFamilyCount];

inline const BackEnd& FakeLookup(BackEndFamily family) {
    int f = static_cast<int>(family);
    return gFamilyAbsent[f] ? kAbsentFamily : kFakeTables[f];
}

inline int FamilyIndex(BackEndFamily f) {
    return static_cast<int>(f);
}

// Common fixture: temp directory and manual clock, the one-time set-up, the
// recording families in place of the drivers.
class OpsTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        EnsureSystemSetUp();
        gFakeCalls.clear();
        std::memset(gFakeResult, 0, sizeof gFakeResult);
        std::memset(gFakeAction, 0, sizeof gFakeAction);
        std::memset(gFamilyAbsent, 0, sizeof gFamilyAbsent);
        UseBackEndLookup(&FakeLookup);
    }
    void TearDown() override {
        UseBackEndLookup(nullptr);
        TempDirTest::TearDown();
    }

    static void SetResult(BackEndFamily f, FakeOp op, int result) {
        gFakeResult[FamilyIndex(f)][op] = result;
    }
    static void SetAction(BackEndFamily f, FakeOp op,
                          void (*action)(int32_t, int32_t, int32_t, int32_t, int32_t)) {
        gFakeAction[FamilyIndex(f)][op] = action;
    }

    static void SetKeywords(char (&manf)[18], char (&prod)[18], const char* m, const char* p) {
        std::snprintf(manf, sizeof manf, "%s", m);
        std::snprintf(prod, sizeof prod, "%s", p);
    }
    // Node n with both ports in the given states.
    static NodeRec& Node(int n, const char* manf, const char* prod, uint32_t nsts,
                         uint32_t psts0 = 4, uint32_t psts1 = 4) {
        NodeRec& rec = NodeTab[n];
        SetKeywords(rec.Manf, rec.Prod, manf, prod);
        rec.Nsts = nsts;
        rec.Psts[0] = psts0;
        rec.Psts[1] = psts1;
        return rec;
    }
    static int32_t UnitIndex(int n, int p, int u) {
        int32_t node = -1, unit = -1;
        EXPECT_EQ(GetUnitIndex(0, n, p, u, &node, &unit), 0);
        return unit;
    }
    static UnitRec& Unit(int n, int p, int u, const char* manf, const char* prod, uint32_t usts,
                         uint8_t chanBytes = 1, uint8_t fragBytes = 8) {
        UnitRec& rec = UnitTab[UnitIndex(n, p, u)];
        SetKeywords(rec.Manf, rec.Prod, manf, prod);
        rec.Usts = usts;
        rec.ChanBytes = chanBytes;
        rec.FragBytes = fragBytes;
        rec.FragLen = fragBytes;
        return rec;
    }
    static uint32_t& Csts(int n, int p, int u, int c) {
        int32_t unit = UnitIndex(n, p, u), frag = 0, pos = 0;
        EXPECT_EQ(GetChanFragment(unit, c, &frag, &pos), 0);
        return UnitTab[unit].Csts[frag][pos];
    }
    // A ready system on node 0, port 0: node and port ready, unit u ready with
    // the given modes, its channels as given.
    static UnitRec& ReadyUnit(int u, const char* manf, const char* prod, uint32_t usts = 0xD8,
                              uint8_t chanBytes = 1) {
        Node(0, "NatInstr", "", 8, 8, 8);
        return Unit(0, 0, u, manf, prod, usts, chanBytes);
    }

    // The last recorded code and its address.
    static void ExpectLastRecorded(uint32_t code, int32_t h, int32_t n, int32_t p, int32_t u,
                                   int32_t c) {
        EXPECT_EQ(ErrorRecord.LastErrorCode, code) << std::hex << ErrorRecord.LastErrorCode;
        EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(code, h, n, p, u, c));
    }

    static std::vector<std::string> Calls() { return gFakeCalls; }
    static void ClearCalls() { gFakeCalls.clear(); }
};

}  // namespace tavrin::test
