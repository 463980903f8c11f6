#include "engine/script/control_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

class ControlScript : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Describes a simulated host, node 0 and unit 3 of port 0 with 8 channels at status 0x54;
        // none of it takes effect until a script line runs InitHost.
        test::ConfigWriter cfg;
        cfg.Host.Simulate = 1;
        cfg.Node({.Node = 0});
        auto unit = cfg.Unit({.Port = 0, .Unit = 3, .Usts = 0x54});
        cfg.Chans(unit, 0, 8, {.Csts = 0x54});
        cfg.Write();
    }

    // Writes the script: a header line and then `lines`.
    static void Script(const std::string& lines, const char* name = "Scri_Run.txt") {
        WriteFile(name, "Label Command Words\n" + lines);
    }

    // One call; returns its result and leaves the line count in line_.
    int32_t Next(const char* path = "Scri_Run.txt") {
        // Resetting line_ to -1 shows when a call leaves the count unwritten, as an open failure
        // does.
        line_ = -1;
        return MakeNextControl(path, out_, &line_);
    }

    uint64_t ChannelValue(int32_t unit, int32_t chan) {
        int32_t frag = 0, pos = 0;
        // Finds the channel's fragment and position and reads the raw value there; a failed lookup
        // fails the test through the EXPECTs rather than stopping it.
        EXPECT_EQ(GetChanFragment(unit, chan, &frag, &pos), 0);
        uint64_t v = 0;
        EXPECT_TRUE(GetChanValue(UnitTab[unit], frag, pos, &v));
        return v;
    }

    // Buffer that TakeStri lines copy TakeString into.
    char out_[kStringBytes] = {};
    int32_t line_ = -1;
};

TEST_F(ControlScript, RunsLineByLineWithItsWaitAndStartsAgainAfterTheEndLine) {
    Script("1 Request 0 0 0 0 0 InitHost 0\n2 WaitMsec 2500\n3 None 99\n");

    EXPECT_EQ(Next(), 0);  // opens the script and loads the configuration
    EXPECT_EQ(line_, 1);
    EXPECT_EQ(HostTab.Simulate, 1);
    // InitHost both loads the configuration and brings unit 3 to the configured state.
    EXPECT_EQ(StateOf(UnitTab[3].Usts), kStateConfigured);

    EXPECT_EQ(Next(), 0);  // starts the wait
    EXPECT_EQ(line_, 2);
    platform::AdvanceManualClock(1999);
    EXPECT_EQ(Next(), 0);  // 1 whole second only: still waiting, nothing read
    EXPECT_EQ(line_, 2);
    platform::AdvanceManualClock(1);
    EXPECT_EQ(Next(), 0);  // 2 whole seconds: the wait ends, still no line read
    EXPECT_EQ(line_, 2);
    // A finished wait clears ScriptWaitMs, so the following call reads a line again.
    EXPECT_EQ(ScriptWaitMs, 0);

    UnitTab[3].Usts = 0;   // shows the next InitHost
    EXPECT_EQ(Next(), 0);  // the end line closes the script
    EXPECT_EQ(line_, 0);
    EXPECT_EQ(ScriptFile, nullptr);
    // Reopening reads from the first line, so InitHost runs a second time and sets unit 3
    // configured again.
    EXPECT_EQ(Next(), 0);  // opened again from the top: InitHost once more
    EXPECT_EQ(line_, 1);
    EXPECT_EQ(StateOf(UnitTab[3].Usts), kStateConfigured);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(ControlScript, RequestLinesDriveTheOperations) {
    // Each Request line has five address words, a keyword and a data word. SendData reads its data
    // as hex, so 1F writes 0x1F, and a quoted keyword and data word read the same as unquoted
    // ones.
    Script(
        "1 Request 0 0 0 0 0 InitHost 0\n"
        "2 Request 0 0 0 0 0 InitNode 0\n"
        "3 Request 0 0 0 3 0 InitUnit 0\n"
        "7 Request 0 0 0 3 5 SendData 1F\n"
        "8 Request 0 0 0 3 6 \"SendData\" \"2A\"\n"
        "9 Request 0 0 0 3 5 TakeData 0\n");
    // One call per line, six in all.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Next(), 0) << "line " << i + 1;
    EXPECT_EQ(line_, 6);
    EXPECT_EQ(ChannelValue(3, 5), 0x1Fu);
    EXPECT_EQ(ChannelValue(3, 6), 0x2Au);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(ControlScript, AddressOutOfRangeIsRecordedAndReturned) {
    struct Case {
        const char* address;
        ErrorCode code;
    };
    // Each case puts one address word past its range, and the field decides the code; the all-100
    // line shows the first field is checked before the others.
    const Case cases[] = {
        {"100 100 100 100 100", 0xa4801},  // 99 and 100 are no exception here
        {"1 0 0 0 0", 0xa4801},           {"0 3 0 0 0", 0xa4701}, {"0 0 2 0 0", 0xa4601},
        {"0 0 0 16 0", 0xa4501},          {"0 1 0 4 0", 0xa4501}, {"0 0 0 0 66", 0xa4401},
    };
    std::string lines;
    // Every line carries label 1, yet ScriptLineCount still rises by one per line, so labels play
    // no part in the count.
    for (const Case& c : cases) lines += std::string("1 Request ") + c.address + " ReadData 0\n";
    Script(lines);
    int32_t expectedLine = 0;
    for (const Case& c : cases) {
        ++expectedLine;
        EXPECT_EQ(Next(), static_cast<int32_t>(c.code)) << c.address;
        EXPECT_EQ(ErrorRecord.LastErrorCode, c.code) << c.address;
        EXPECT_EQ(ScriptLineCount, expectedLine);  // the line counts as read
    }
    // One error is recorded per line.
    EXPECT_EQ(ErrorRecord.ErrorCount, static_cast<int32_t>(std::size(cases)));
}

TEST_F(ControlScript, OperationFailuresAreRecordedNotReturned) {
    Script(
        "1 Request 0 0 0 0 0 InitHost 0\n2 Request 0 0 0 3 5 TakeData 0\n"
        "3 Request 0 0 0 3 5 SystStat 0\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Next(), 0);  // nothing is up: the node is not ready
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x39001u);
    EXPECT_EQ(Next(), 0);  // a keyword without an operation records 1
    EXPECT_EQ(ErrorRecord.LastErrorCode, 1u);
}

TEST_F(ControlScript, SendStriBuildsTheTextFromItsWords) {
    std::strcpy(SendString, "old");
    // SendStri joins its words with single spaces and drops the quotes. It turns <CR>, <LF> and
    // <ESC> into their control characters with no space before <CR> or <LF>, and drops words after
    // the closing <CR> or <LF>, such as EF and Y.
    Script(
        "1 Request 0 0 0 3 0 SendStri AB CD\n"  // no <CR> or <LF>: SendString stays
        "2 Request 0 0 0 3 0 SendStri AB \"CD\" <CR> <LF> EF\n"
        "3 Request 0 0 0 3 0 SendStri <ESC> X <CR> Y\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_STREQ(SendString, "old");
    // A SendStri line without either ending is recorded as error 1.
    EXPECT_EQ(ErrorRecord.LastErrorCode, 1u);
    EXPECT_EQ(Next(), 0);
    EXPECT_STREQ(SendString, "AB CD\r\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_STREQ(SendString, "\x1b X\r");
}

TEST_F(ControlScript, SendStriTextIsCutToTheBuffer) {
    std::string word(60, 'w');
    // Two 60-character words joined by a space make 121 characters before the <LF>.
    Script("1 Request 0 0 0 3 0 SendStri " + word + " " + word + " <LF>\n");
    EXPECT_EQ(Next(), 0);
    // The stored text is cut to kStringBytes - 1 characters, so it stays terminated.
    EXPECT_EQ(std::string(SendString), (word + " " + word).substr(0, kStringBytes - 1));
}

TEST_F(ControlScript, TakeStriHandsOutTakeString) {
    std::strcpy(TakeString, "taken text");
    // TakeStri copies TakeString into the caller's buffer.
    Script("1 Request 0 0 0 3 0 TakeStri 0\n2 Request 0 0 0 3 0 ReadData 0\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_STREQ(out_, "taken text");
    std::strcpy(out_, "kept");
    EXPECT_EQ(Next(), 0);
    EXPECT_STREQ(out_, "kept");  // no other line touches it
}

TEST_F(ControlScript, CommentsAndUnknownCommandsDoNothing) {
    // A command starting with "#" is a comment, an unknown command and an empty line are skipped,
    // and "None 98" is not an end line; each still counts as a line read.
    Script("1 #Request 0 0 0 0 0 InitHost 0\n2 Something 0 0\n\n4 None 98\n");
    for (int32_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(Next(), 0);
        EXPECT_EQ(line_, n);
    }
    EXPECT_EQ(HostTab.Simulate, 0);  // the configuration was never loaded
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
}

TEST_F(ControlScript, EndOfFileEndsTheScriptLikeAnEndLine) {
    // WaitMsec 0 ends at once, so the second call meets the end of the file.
    Script("1 WaitMsec 0\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(line_, 1);
    EXPECT_EQ(Next(), 0);  // nothing left: closed as after an end line
    EXPECT_EQ(line_, 0);
    EXPECT_EQ(ScriptFile, nullptr);
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(line_, 1);
}

TEST_F(ControlScript, OpenFailureIsReturnedUnrecordedAndRetried) {
    // A missing file returns 0xa6001 without touching line_ or ErrorRecord.
    EXPECT_EQ(Next("Missing.txt"), static_cast<int32_t>(0xa6001));
    EXPECT_EQ(line_, -1);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
    // Once the file exists, the next call with the same path opens it.
    Script("1 WaitMsec 0\n", "Missing.txt");
    EXPECT_EQ(Next("Missing.txt"), 0);
    EXPECT_EQ(line_, 1);
}

TEST_F(ControlScript, AnOpenScriptGoesOnWhateverPathIsPassed) {
    Script("1 WaitMsec 0\n2 WaitMsec 0\n");
    Script("1 Request 0 0 0 0 0 InitHost 0\n", "Scri_Ini.txt");
    EXPECT_EQ(Next("Scri_Run.txt"), 0);
    EXPECT_EQ(Next("Scri_Ini.txt"), 0);
    EXPECT_EQ(line_, 2);
    EXPECT_EQ(HostTab.Simulate, 0);
}

TEST_F(ControlScript, AThousandLinesWithoutAnEndLineStopTheScript) {
    std::string lines;
    // 1000 comment lines put the end line at 1001, past the limit.
    for (int i = 0; i < 1000; ++i) lines += "1 # comment\n";
    Script(lines + "2 None 99\n");
    for (int32_t n = 1; n <= 1000; ++n) ASSERT_EQ(Next(), 0);
    EXPECT_EQ(line_, 1000);
    // The call after the 1000th line returns 0xa4801 instead of reading the end line.
    EXPECT_EQ(Next(), static_cast<int32_t>(0xa4801));
    EXPECT_EQ(Next(), static_cast<int32_t>(0xa4801));  // and reads nothing any more
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);          // not recorded
}

TEST_F(ControlScript, CrLfScriptsReadTheSame) {
    // Writes each line ending in CR LF.
    WriteFileCrLf("Scri_Run.txt", "Header\n1 Request 0 0 0 0 0 InitHost 0\n2 None 99\n");
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(HostTab.Simulate, 1);
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(line_, 0);  // "99" with its CR still reads as the end line
}

}  // namespace
}  // namespace tavrin
