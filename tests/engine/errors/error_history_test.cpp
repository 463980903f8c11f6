#include "engine/errors/error_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

constexpr const char* kHistory = "Hst_Eror.dat";

class ErrorHistory : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Open();
    }
    void TearDown() override {
        if (HistErrorFile) std::fclose(HistErrorFile);
        HistErrorFile = nullptr;
        TempDirTest::TearDown();
    }
    static void Open() {
        // As the host initialisation opens it: created anew for reading and writing.
        HistErrorFile = std::fopen(kHistory, "w+");
        ASSERT_NE(HistErrorFile, nullptr);
    }
    // Asks for the header of a code recorded at unit `un` and returns the
    // record the history should receive.
    static std::string Request(ErrorCode code, int32_t un, int32_t num) {
        SetDCSerror(code, 0, 0, 0, un, 99);
        char header[124];
        char message[124];
        GetErrorStrings(code, num, kTextMessage, message, sizeof message);
        GetErrorStrings(code, num, kTextHeader, header, sizeof header);
        platform::TimeOfDay t = platform::LocalTime();
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "\n\n Tm = %2dd:%2dh:%2dm:%2ds: ", t.Day, t.Hour,
                      t.Minute, t.Second);
        std::string h = header;
        // The header text is the header line followed by the 15-character name.
        return stamp + h.substr(0, h.size() - 15) + "\n" + h.substr(h.size() - 15) + message;
    }
};

TEST_F(ErrorHistory, RecordLayout) {
    HistErrorMax = 5;
    platform::AdvanceManualClock(3 * 1000);  // 10:30:48 on the 15th
    Request(0x136005, 2, 1);
    EXPECT_EQ(ReadFile(kHistory),
              "\n\n Tm = 15d:10h:30m:48s:  ERROR  1: 136005h; Hs=0,Nd=0,Pr=0,Un= 2,Ch=99 \n"
              " SendDCSdata : Unit Write procedure      Function_Timeout..........!");
    EXPECT_EQ(HistErrorLines, 1);
}

// With a limit of 3: records 1-3 follow each other, the 4th goes to the start
// of the file over the older bytes, and from then on every 4th record wraps.
TEST_F(ErrorHistory, RewindsAfterMaxPlusOneRecordsWithoutTruncating) {
    HistErrorMax = 3;
    // Alternate a long and a short record so that leftovers of older ones show.
    const ErrorCode codes[] = {0x136005, 0x19001};
    std::string expected;
    size_t pos = 0;
    for (int n = 1; n <= 9; ++n) {
        platform::AdvanceManualClock(61 * 1000);
        std::string record = Request(codes[n % 2], n % 16, n);
        bool wraps = n == 4 || n == 8;
        if (wraps) pos = 0;
        expected.replace(pos, std::min(record.size(), expected.size() - pos), record);
        pos += record.size();
        SCOPED_TRACE(n);
        std::string file = ReadFile(kHistory);
        EXPECT_EQ(file.size(), expected.size());
        EXPECT_EQ(file, expected);
        EXPECT_EQ(HistErrorLines, wraps ? 0 : (n < 4 ? n : (n - 4) % 4));
    }
}

TEST_F(ErrorHistory, EveryHeaderRequestWritesOneRecordAndNothingElseDoes) {
    HistErrorMax = 10;
    std::string first = Request(0x19001, 3, 1);
    char out[124];
    GetErrorStrings(0x19001, 1, kTextHeader, out, sizeof out);  // the same code again
    EXPECT_EQ(ReadFile(kHistory), first + first);
    GetErrorStrings(0x19001, 1, kTextMessage, out, sizeof out);
    GetErrorStrings(0x19001, 1, 3, out, sizeof out);
    GetErrorStrings(0x136007, 1, kTextHeader, out, sizeof out);  // kind 3: no header
    GetErrorStrings(0, 1, kTextHeader, out, sizeof out);
    EXPECT_EQ(ReadFile(kHistory), first + first);
    EXPECT_EQ(HistErrorLines, 2);
}

TEST_F(ErrorHistory, NothingWithoutLimitOrOpenFile) {
    char out[124];
    HistErrorMax = 0;
    GetErrorStrings(0x19001, 1, kTextHeader, out, sizeof out);
    EXPECT_EQ(ReadFile(kHistory), "");
    EXPECT_EQ(HistErrorLines, 0);

    HistErrorMax = 3;
    std::fclose(HistErrorFile);
    HistErrorFile = nullptr;
    GetErrorStrings(0x19001, 1, kTextHeader, out, sizeof out);
    EXPECT_EQ(HistErrorLines, 0);
    EXPECT_EQ(ReadFile(kHistory), "");
}

// The count is not reset when the file is created anew, so the first wrap after
// a reopen comes early.
TEST_F(ErrorHistory, CountCarriesAcrossAReopen) {
    HistErrorMax = 3;
    Request(0x19001, 1, 1);
    Request(0x19001, 2, 2);
    std::fclose(HistErrorFile);
    Open();
    std::string third = Request(0x19001, 3, 3);
    EXPECT_EQ(HistErrorLines, 3);
    std::string fourth = Request(0x136005, 4, 4);
    EXPECT_EQ(HistErrorLines, 0);
    EXPECT_EQ(ReadFile(kHistory), fourth);  // the longer 4th covers the 3rd
    EXPECT_GT(fourth.size(), third.size());
}

}  // namespace
}  // namespace tavrin
