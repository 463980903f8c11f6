/*
 * Tests the string and event operations against recording back ends. SendDCSstring copies text
 * into the shared SendString buffer before calling the unit's family, and TakeDCSstring copies
 * TakeString out. WaitDCSevent fills a value and a status either from one addressed channel or
 * from the next EventWatchTable entry. The _D exports work on a caller's text buffer. Each test
 * sets unit, channel, port or node status words through the fixture first, then checks result
 * codes, the recorded back-end calls and the last recorded error with its address.
 */
#include "engine/operations/string_event_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/backend.h"
#include "engine/model/bytes.h"
#include "tavrin.h"
#include "tests/engine/operations/ops_fixture.h"

namespace tavrin::test {
namespace {

using Calls_ = std::vector<std::string>;

class StringEventOpsTest : public OpsTest {};

TEST_F(StringEventOpsTest, SendStringCopiesIntoTheSendBufferAndCallsChannelZero) {
    UnitRec& unit = ReadyUnit(2, "IBM_SP", "SP_DEV");
    Csts(0, 0, 2, 5) = 0xD8;
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, "hello"), 0);
    EXPECT_STREQ(SendString, "hello");
    EXPECT_EQ(Calls(), Calls_{"Serial.SendStri(0,0,0,2,0)"});

    const std::string longText(100, 'x');
    // A 100-character text arrives as only its first 67 characters.
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, longText.c_str()), 0);
    EXPECT_EQ(std::string(SendString), std::string(67, 'x'));

    SetResult(BackEndFamily::Serial, FSendStri, 0x2036021);
    // SendString is passed as its own source here. A back-end failure is returned unchanged and
    // recorded with the call's address.
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, SendString), 0x2036021);
    ExpectLastRecorded(0x2036021, 0, 0, 0, 2, 5);
    // The low class bits of the channel status become 3: 0xD8 becomes 0xDB.
    EXPECT_EQ(Csts(0, 0, 2, 5), 0xDBu);

    // Each refusal below is decided from the status words alone, so a unit status or a channel
    // status of 0xC8 gives the same 0x35601.
    unit.Usts = 0xC8;
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, "x"), 0x35601);
    unit.Usts = 0xD8;
    Csts(0, 0, 2, 5) = 0xC8;
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, "x"), 0x35601);
    Csts(0, 0, 2, 5) = 0xD4;
    EXPECT_EQ(SendDCSstring(0, 0, 0, 2, 5, "x"), 0x35301);
    ExpectLastRecorded(0x35301, 0, 0, 0, 2, 5);
    // A Trunvalex unit refuses strings with 0x34a01, and the negative channel -2 is refused
    // earlier with 0x34001.
    ReadyUnit(3, "Trunvalex", "XIO-A");
    Csts(0, 0, 3, 0) = 0xD8;
    EXPECT_EQ(SendDCSstring(0, 0, 0, 3, 0, "x"), 0x34a01);
    EXPECT_EQ(SendDCSstring(0, 0, 0, 3, -2, "x"), 0x34001);
}

TEST_F(StringEventOpsTest, TakeStringHandsOutAtMost67Characters) {
    ReadyUnit(2, "IBM_SP", "SP_DEV");
    Csts(0, 0, 2, 0) = 0x58;
    SetAction(BackEndFamily::Serial, FTakeStri, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
        // Leaves the take buffer unterminated, so TakeDCSstring must end the copy itself.
        std::memset(TakeString, 'y', kStringBytes);  // no terminating zero
    });
    // The spare bytes are prefilled with '#' so that any write past the terminating zero at
    // out[67] shows at out[68].
    char out[kStringBytes + 8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(TakeDCSstring(0, 0, 0, 2, 0, out), 0);
    EXPECT_EQ(std::string(out), std::string(67, 'y'));
    EXPECT_EQ(out[68], '#');

    SetResult(BackEndFamily::Serial, FTakeStri, 0x203a021);
    EXPECT_EQ(TakeDCSstring(0, 0, 0, 2, 0, out), 0x203a021);
    // The class bits of the channel status become 3: 0x58 becomes 0x5B.
    EXPECT_EQ(Csts(0, 0, 2, 0), 0x5Bu);

    Csts(0, 0, 2, 0) = 0x98;  // event read only
    EXPECT_EQ(TakeDCSstring(0, 0, 0, 2, 0, out), 0x39701);
    UnitTab[2].Usts = 0x98;
    EXPECT_EQ(TakeDCSstring(0, 0, 0, 2, 0, out), 0x39701);
    ExpectLastRecorded(0x39701, 0, 0, 0, 2, 0);
}

TEST_F(StringEventOpsTest, EventDeliveryOfANewEventValue) {
    HostTab.Simulate = 1;
    UnitRec& unit = ReadyUnit(1, "KAVRA", "ORQ_A", 0x08, 2);  // unit modes are not tested
    Csts(0, 0, 1, 6) = 0x8D;                                  // state 12, event read mode, class 1
    // Channel 6 of 2-byte channels lies in fragment 1 at byte 4 (6/4 = 1, 2*(6%4) = 4), stored
    // little-endian.
    PutLe16(&unit.Fragm[1][4], 300);
    unit.LimitNo[1][2] = 3;
    LimitTable[3][LimLowAlarm] = 0;
    LimitTable[3][LimLowWarning] = 100;
    LimitTable[3][LimHighWarning] = 250;
    LimitTable[3][LimHighAlarm] = 400;
    uint32_t value = 7, status = 7;
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 6, &value, &status), 0);
    EXPECT_EQ(Calls(), Calls_{"Sim.Event(0,0,0,1,6)"});
    EXPECT_EQ(value, 300u);
    // 300 lies at or above the high warning 250 and below the high alarm 400 of limit set 3, so
    // the class in 0x8D becomes 2.
    EXPECT_EQ(status, 0x8Eu) << "class 2 now";
    EXPECT_EQ(Csts(0, 0, 1, 6), 0x8Eu) << "the event state stays";
    EXPECT_EQ(EventCount, 1u);
    // The state 12 stays, so the next call delivers (and counts) again.
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 6, &value, &status), 0);
    EXPECT_EQ(EventCount, 2u);

    // In these channel states WaitDCSevent returns 0 with both outputs zeroed. It leaves the
    // status alone and does not count an event.
    for (uint32_t csts : {0xC8u, 0xCCu, 0x88u}) {
        Csts(0, 0, 1, 6) = csts;
        value = status = 7;
        EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 6, &value, &status), 0);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(Csts(0, 0, 1, 6), csts);
    }
    EXPECT_EQ(EventCount, 2u);
}

TEST_F(StringEventOpsTest, EventRefusalsZeroTheOutputs) {
    ReadyUnit(1, "KAVRA", "VORQ", 0xD8);
    uint32_t value = 7, status = 7;
    Csts(0, 0, 1, 4) = 0x58;
    // Each refusal also zeroes the caller's value and status.
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 4, &value, &status), 0x45801);
    ExpectLastRecorded(0x45801, 0, 0, 0, 1, 4);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(status, 0u);
    Csts(0, 0, 1, 4) = 0x84;
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 4, &value, &status), 0x45301);
    NodeTab[0].Psts[0] = 4;
    // A port status of 4 gives its own code, 0x45101.
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 4, &value, &status), 0x45101);

    // The VORQ event back end answers 1; it is recorded and the class is kept.
    NodeTab[0].Psts[0] = 8;
    Csts(0, 0, 1, 4) = 0xCA;
    SetResult(BackEndFamily::Vorq, FEvent, 1);
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 1, 4, &value, &status), 1);
    ExpectLastRecorded(1, 0, 0, 0, 1, 4);
    // A nonzero answer from the event back end leaves the channel status, class included, as it
    // was.
    EXPECT_EQ(Csts(0, 0, 1, 4), 0xCAu);

    ReadyUnit(2, "IBM_SP", "SP_DEV");
    Csts(0, 0, 2, 0) = 0x88;
    // An IBM_SP unit refuses events with 0x48a01.
    EXPECT_EQ(WaitDCSevent(0, 0, 0, 2, 0, &value, &status), 0x48a01);
    ExpectLastRecorded(0x48a01, 0, 0, 0, 2, 0);
}

TEST_F(StringEventOpsTest, ListModeWalksTheWatchTableAndEveryCallMovesTheCursor) {
    HostTab.Simulate = 1;
    ReadyUnit(9, "Any", "Any");
    for (int i = 0; i < kWatchCount; ++i) {
        EventWatchTable[i] = {0, 0, 0, 9, static_cast<uint8_t>(i), 128, 0};
        Csts(0, 0, 9, i) = 0x88;
    }
    // All addresses 100 select list mode. The stale cursor 17 is reset, so the first call uses
    // entry 0, and kWatchCount+1 calls wrap back to entry 0.
    EventWatchCursor = 17;  // reset by the first call of the process
    uint32_t value = 0, status = 0;
    Calls_ expected;
    for (int i = 0; i <= kWatchCount; ++i) {
        EXPECT_EQ(WaitDCSevent(100, 100, 100, 100, 100, &value, &status), 0);
        expected.push_back("Sim.Event(0,0,0,9," + std::to_string(i % kWatchCount) + ")");
    }
    EXPECT_EQ(Calls(), expected);

    // A call with an address skips an entry of the list (entry 1 here).
    ClearCalls();
    Csts(0, 0, 9, 40) = 0x88;
    // The cursor stood at 1 after the wrap, and this addressed call still advances it, so the next
    // list call uses entry 2.
    WaitDCSevent(0, 0, 0, 9, 40, &value, &status);
    WaitDCSevent(100, 100, 100, 100, 100, &value, &status);
    EXPECT_EQ(Calls(), (Calls_{"Sim.Event(0,0,0,9,40)", "Sim.Event(0,0,0,9,2)"}));

    // An entry no channel filled is refused by the address mapping.
    EventWatchTable[3] = {99, 99, 99, 99, 99, 0, 0};
    // The cursor is now at 3. The refusal is recorded with the entry's own address 99, not the
    // 100s of the call.
    EXPECT_EQ(WaitDCSevent(100, 100, 100, 100, 100, &value, &status), 0x44101);
    ExpectLastRecorded(0x44101, 99, 99, 99, 99, 99);
}

TEST_F(StringEventOpsTest, StringExportsWriteErrorTextsIntoTheCallersBuffer) {
    HostTab.Simulate = 1;
    ReadyUnit(2, "IBM_SP", "SP_DEV", 0xD8);
    Csts(0, 0, 2, 0) = 0xD8;
    char text[TAVRIN_TEXT_BUFFER_BYTES] = "\"AB\"";
    // The quotes are stripped on the copy into SendString, while the caller's text is left as it
    // was.
    EXPECT_EQ(SendDCSstring_D(0, 0, 0, 2, text), 0);
    EXPECT_STREQ(SendString, "AB");
    EXPECT_STREQ(text, "\"AB\"");
    EXPECT_EQ(Calls(), Calls_{"Sim.SendStri(0,0,0,2,0)"});

    std::snprintf(TakeString, kStringBytes, "say \"%s\" twice", "hi");
    EXPECT_EQ(TakeDCSstring_D(0, 0, 0, 2, text), 0);
    // Quotes in the taken text are removed on the copy into the caller's buffer.
    EXPECT_STREQ(text, "say hi twice");

    NodeTab[0].Nsts = 4;
    // On failure the caller's buffer is overwritten with an error text that carries the code in
    // hex.
    EXPECT_EQ(SendDCSstring_D(0, 0, 0, 2, text), 0x35001);
    EXPECT_STREQ(text, " SENDING STRING ERROR: 35001h ");
    NodeTab[0].Nsts = 8;
    Csts(0, 0, 2, 0) = 0x98;
    EXPECT_EQ(TakeDCSstring_D(0, 0, 0, 2, text), 0x39701);
    EXPECT_STREQ(text, " TAKING  STRING ERROR: 39701h ");

    // A null buffer gives a nonzero result for both exports.
    EXPECT_NE(SendDCSstring_D(0, 0, 0, 2, nullptr), 0);
    EXPECT_NE(TakeDCSstring_D(0, 0, 0, 2, nullptr), 0);
}

}  // namespace
}  // namespace tavrin::test
