// The engine's reset: every owner of process-wide state is back at its load
// values, and after a run that touches every part of the engine the same run
// again gives the same results, as it would in a fresh process.
#include "engine/api/engine_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "display/console/console.h"
#include "display/graphics/buttons.h"
#include "display/graphics/graphics.h"
#include "drivers/backend.h"
#include "drivers/nican/legacy_port.h"
#include "drivers/nican/nican_layer.h"
#include "drivers/sim/sim.h"
#include "engine/calib/calib.h"
#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/group_file.h"
#include "engine/model/request_words.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/dispatch.h"
#include "engine/operations/string_event_ops.h"
#include "engine/requests/channel_scan.h"
#include "engine/requests/client.h"
#include "engine/requests/executor.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "engine/requests/server_cycle.h"
#include "engine/requests/system_setup.h"
#include "engine/script/control_script.h"
#include "engine/util/mailbox.h"
#include "engine/util/random.h"
#include "platform/clock/clock.h"
#include "platform/console/terminal.h"
#include "platform/nican/nican.h"
#include "tavrin.h"
#include "tests/support/config_writer.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// The same level values the request tests pass: 100 where a level is not addressed, 99 for the
// lower levels of system requests.
constexpr int32_t NA = 100;
constexpr int32_t NL = 99;

// Every result of the run, in order.
class Trace {
  public:
    void Add(int64_t v) { values_.push_back(v); }
    // Sends one request through SetGetByAddress_D and records the result, the value times 1000
    // truncated to an integer, the status and the error, so two runs compare exactly.
    void Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                 int32_t data = 0) {
        float value = 0;
        uint32_t status = 0;
        int32_t error = 0;
        Add(SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &value, &status, &error));
        Add(static_cast<int64_t>(value * 1000));
        Add(status);
        Add(error);
    }
    const std::vector<int64_t>& Values() const { return values_; }

  private:
    std::vector<int64_t> values_;
};

class EngineState : public test::TempDirTest {
  protected:
    // A simulated host with delay 5, one node, unit 0 with four channels on limit set 1 and a
    // fifth with Csts 0x94, one write group member, and histories of 2 scans and 3 errors; the
    // script takes data from channels 1 and 2 around a 2000 ms wait.
    void SetUp() override {
        TempDirTest::SetUp();
        test::ConfigWriter cfg;
        cfg.Syst.HistScanMax = 2;
        cfg.Syst.HistErrorMax = 3;
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 5;
        cfg.Node({.Node = 0});
        auto unit = cfg.Unit({.Port = 0, .Unit = 0, .Usts = 0x54});
        cfg.Chans(unit, 0, 4, {.Csts = 0x54, .LimitNo = 1});
        cfg.Chans(unit, 4, 1, {.Csts = 0x94});
        cfg.Limit(1, 10, 20, 50, 80, 90);
        cfg.GroupMember(0, {.Port = 0, .Unit = 0, .Chan = 1, .Member = 1, .Kind = "Write"});
        cfg.Write();
        WriteFile("Scri_Ini.txt",
                  "header\nRequest 0 0 0 0 1 x TakeData\nWaitMsec 2000\n"
                  "Request 0 0 0 0 2 x TakeData\nNone 99\n");
    }

    // Requests, a scan, a script, texts, random draws and the CAN driver: the
    // run's every result.
    static std::vector<int64_t> Run() {
        // Each run starts at the same time of day, so the times written into texts and histories
        // match between runs.
        platform::UseManualClock(platform::TimeOfDay{2026, 12, 15, 10, 30, 45, 0});
        platform::SetManualClockStepPerRead(1);  // a request that is never done times out
        Trace t;
        t.Request(16, 0, NA, NA, NA, NA);  // InitHost
        // Brings the system up in three steps, the last with 0x40 added to 12.
        for (int32_t desired : {4, 8, 12 | 0x40}) t.Request(128, 0, NL, NL, NL, NL, desired);
        // TakeData, ReadData and TakeStat on channel 2.
        for (int32_t code : {56, 60, 40}) t.Request(code, 0, 0, 0, 0, 2);
        t.Request(48, 0, 0, 0, 0, 1, 0x1234);   // WritData
        t.Request(56, 0, 0, 0, 7, 0);           // a unit off the system: an error
        t.Request(72, 0, NA, NA, NA, NA, 1);    // WaitEvnt
        t.Request(128, 0, NL, NL, NL, NL, 76);  // a scan cycle
        t.Request(144, NA, NA, NA, NA, NA);     // ReadAll and its history record
        t.Request(164, 0, 0, 0, 0, 3);          // ScanChan
        t.Request(132, 0, NL, NL, NL, NL, 20);  // SystInfo: the class counts
        char path[] = "Scri_Ini.txt";
        char out[TAVRIN_TEXT_BUFFER_BYTES] = {};
        // Six script steps with the clock moved a second after each, so the WaitMsec 2000 line can
        // elapse within them; each step's result and line number go into the trace.
        for (int call = 0; call < 6; ++call) {
            int32_t line = -1;
            t.Add(MakeNextControl_D(path, out, &line));
            t.Add(line);
            platform::AdvanceManualClock(1000);
        }
        // A draw with fixed inputs; after a reset the generator must give the same number again.
        int32_t in[3] = {1000, 4, 0}, drawn = 0;
        t.Add(RandomInteger_D(in, &drawn));
        t.Add(drawn);
        char text[TAVRIN_TEXT_BUFFER_BYTES];
        // Both text modes of the last error's text and of an event text are recorded character by
        // character, so any changed text shows in the trace.
        for (int32_t mode : {1, 2}) {
            t.Add(GetErrorStrings_D(ErrorRecord.LastErrorCode, 1, mode, text));
            for (const char* c = text; *c != '\0'; ++c) t.Add(*c);
            t.Add(GetEventStrings_D(1, 2, mode, text));
            for (const char* c = text; *c != '\0'; ++c) t.Add(*c);
        }
        t.Add(ErrorRecord.ErrorCount);
        t.Add(ErrorRecord.FirstErrorCode);
        uint32_t handle = 0;
        // The returned CAN handle goes into the trace, so it must come out the same after a reset.
        t.Add(ncConfig("CAN1", 0, nullptr, nullptr));
        t.Add(ncOpenObject("CAN1", &handle));
        t.Add(handle);
        // Stops the clock moving on each read again.
        platform::SetManualClockStepPerRead(0);
        return t.Values();
    }
};

// A back-end lookup that answers every family with one back-end named "None"; the dispatch row
// installs it, so the reset must put the engine's own lookup back.
const BackEnd& NoFamily(BackEndFamily) {
    static const BackEnd none = {"None"};
    return none;
}

// One row per owner: a change away from the load values, and the test that
// they are back.
struct Owner {
    const char* Name;
    std::function<void()> Change;
    std::function<bool()> AtLoad;
};

TEST_F(EngineState, EveryOwnerIsBackAtItsLoadValues) {
    test::PseudoTerminal pty;
    // Taken before any change; the random row expects the reset to make the next draw repeat it.
    const int32_t firstDraw = RandomDraw15();
    // Read by the stand-alone conversion row and then removed, so a call after the reset that
    // reads the file afresh finds none.
    WriteFile("Cnf_Limi.txt", "header\nSet 1 2 3 4 5 6\n");
    const Owner owners[] = {
        {"terminal",
         [&] {
             // The console is attached to the pseudo-terminal's slave side, and a character is
             // drawn, so the reset has both a detach and a cleared cell to do.
             platform::UseConsoleTerminal(pty.SlaveFd());
             platform::ConsoleAttach();
             platform::ConsolePutText(0, 0, "x", 1, 7);
         },
         [] { return !platform::ConsoleAttached() && platform::ConsoleCellAt(0, 0).Ch == 0; }},
        {"error record", [] { SetDCSerror(0x19001, 0, 0, 0, 3, 99); },
         [] { return ErrorRecord.ErrorCount == 0 && ErrorRecord.LastErrorCode == 0; }},
        {"event record", [] { EventStat = 5, EventData = 6; },
         [] { return EventStat == 128 && EventData == 0; }},
        {"error history",
         [] { HistErrorMax = 3, HistErrorLines = 2, HistErrorFile = std::fopen("e", "w+"); },
         [] { return HistErrorMax == 0 && HistErrorLines == 0 && HistErrorFile == nullptr; }},
        {"system tables", [] { SystStatus = 8, UnitTab[3].Usts = 4, ScanCounter = 2; },
         [] { return SystStatus == 0 && UnitTab[3].Usts == 0 && ScanCounter == 0; }},
        {"group addresses", [] { WriteAddr.Un = 3; }, [] { return WriteAddr.Un == 99; }},
        {"time texts", [] { FormatTimeText(ScanTimeText, 1, 2, 3, 4); },
         [] { return ScanTimeText[0] == '\0'; }},
        {"request words", [] { CurrStatus = 2, CurrAddress.Un = 3; },
         [] { return CurrStatus == 0 && CurrAddress.Un == 0; }},
        {"scan history",
         [] { HistScanMax = 2, ChanCountOk = 3, HistScanFile = std::fopen("s", "w+"); },
         [] { return HistScanMax == 0 && ChanCountOk == 0 && HistScanFile == nullptr; }},
        {"stand-alone conversion",
         [] {
             float v = 0;
             // Loads the limit file into the conversion's once-per-process state before the file
             // is removed.
             RawToPhysLimits(1, 0, 1, {}, 0, 1, &v, nullptr);
             std::remove("Cnf_Limi.txt");
         },
         [] {
             float v = 0;
             // 0x12401 is the missing-file result, so it only comes back if the reset made the
             // conversion read the file again.
             return RawToPhysLimits(1, 0, 1, {}, 0, 1, &v, nullptr) == 0x12401;
         }},
        {"mailbox", [] { MailboxInts[0] = 1; }, [] { return MailboxInts[0] == 0; }},
        {"random", [] { RandomDraw15(); }, [&] { return RandomDraw15() == firstDraw; }},
        {"console", [] { ConsState.CursorX = 7; }, [] { return ConsState.CursorX == 1; }},
        {"graphics", [] { GrphCurWin = 2, GrphPumpCount = 3, ChosenButton = 4; },
         [] { return GrphCurWin == 0 && GrphPumpCount == 15 && ChosenButton == 0; }},
        {"group display", [] { ShowGroupOnConsole(ReplyDump(), 1); },
         [] {
             SystemFlags = 0x12;  // blank the row below the display row, which is 11 again
             ShowGroupOnConsole(ReplyDump(), 1);
             SystemFlags = 0;
             return ConsState.CursorY == 12;
         }},
        {"back-end words", [] { StatusKeep = 5, SendString[0] = 'x'; },
         [] { return StatusKeep == 16 && SendString[0] == '\0'; }},
        {"simulator", [] { LoopBackValue = 7, SimUnitTab[0].ChanBytes = 3; },
         [] { return LoopBackValue == 0 && SimUnitTab[0].ChanBytes == 0; }},
        {"CAN layer", [] { UnitCanObj[0][0] = 5, GlobalObj[1] = 2, NIcanLastStatus = 1; },
         [] { return UnitCanObj[0][0] == 0 && GlobalObj[1] == 0 && NIcanLastStatus == 0; }},
        {"legacy CAN port", [] { OldObjTab[3] = 9; }, [] { return OldObjTab[3] == 0; }},
        {"data operations", [] { StatusWord = 1, RawValue = 3; },
         [] { return StatusWord == 64 && RawValue == 0; }},
        {"event operations", [] { EventWatchCursor = 5, EventCount = 2; },
         [] { return EventWatchCursor == 0 && EventCount == 0; }},
        {"dispatch", [] { UseBackEndLookup(&NoFamily); },
         [] {
             // Simulate is set only for this one call and cleared afterwards; Called must be true
             // with whatever lookup the reset put in place of NoFamily.
             HostTab.Simulate = 1;
             const bool called =
                 CallUnitBackEnd(UnitOp::InitUnit, 0, 0, 0, 0, 0, UnitTab[0]).Called;
             HostTab.Simulate = 0;
             return called;
         }},
        {"control script", [] { ScriptLineCount = 5, ScriptReopen = 0; },
         [] { return ScriptLineCount == 0 && ScriptReopen == 1; }},
        {"messages", [] { RequestCounter = 9, RespMess[0] = 1, MessCursor = 40; },
         [] { return RequestCounter == 1 && RespMess[0] == 0 && MessCursor == 26; }},
        {"client", [] { HostTimeout = 1, FirstCallFlag = 2; },
         [] { return HostTimeout == 5 && FirstCallFlag == 0; }},
        {"server cycle", [] { ReqDoneCount = 7, ScanDoneFlag = 0; },
         [] { return ReqDoneCount == 1 && ScanDoneFlag == 1; }},
        {"channel scan", [] { ScanStartFlag = 0, PortWrapCount = 3; },
         [] { return ScanStartFlag == 1 && PortWrapCount == 0; }},
        {"executor", [] { DataValue = 4; }, [] { return DataValue == 0; }},
        {"set-up", [] { EnsureSystemSetUp(); }, [] { return !SystemSetUpDone(); }},
    };
    // All changes are made before the single reset, so it must restore every owner together; a
    // failure names the owner left behind.
    for (const Owner& o : owners) o.Change();
    ResetEngineState();
    for (const Owner& o : owners) EXPECT_TRUE(o.AtLoad()) << o.Name;
}

TEST_F(EngineState, TheSameRunAfterAResetGivesTheSameResults) {
    // The second run follows only a reset, with no new fixture, so any state the reset misses
    // shows up as a differing trace entry.
    const std::vector<int64_t> first = Run();
    ResetEngineState();
    EXPECT_EQ(Run(), first);
}

}  // namespace
}  // namespace tavrin
