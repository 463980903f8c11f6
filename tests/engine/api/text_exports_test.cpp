/*
 * Checks the exported text and record calls. After SetDCSerror records a code, GetErrorStrings_D
 * and GetEventStrings_D write the chosen line of text into a caller's buffer of
 * TAVRIN_TEXT_BUFFER_BYTES and return 0. GetErrorRecord_D copies the error record out through
 * pointers. Null buffers and null out-pointers are passed too, and each call still returns 0
 * without writing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"
#include "tavrin.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

// The caller's buffer with guard bytes behind it.
struct GuardedText {
    char Text[TAVRIN_TEXT_BUFFER_BYTES];
    // Guard lies directly after Text, so a write past the buffer changes these bytes from the 'x'
    // fill.
    char Guard[16];
};

class TextExports : public test::EngineTest {};

TEST_F(TextExports, ErrorTextsInTheCallersBuffer) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    GuardedText buf;
    // Text and Guard get the same fill, so both an unterminated line and an overrun show up.
    std::memset(&buf, 'x', sizeof buf);
    EXPECT_EQ(GetErrorStrings_D(0x19001, 3, 1, buf.Text), 0);
    EXPECT_STREQ(buf.Text, " ERROR  3: 19001h; Hs=0,Nd=0,Pr=0,Un= 3,Ch=99  InitDCSunit : ");
    EXPECT_EQ(GetErrorStrings_D(0x19001, 3, 2, buf.Text), 0);
    EXPECT_STREQ(buf.Text, "Node is not Ready         ");
    EXPECT_EQ(GetErrorStrings_D(0x19001, 3, 3, buf.Text), 0);
    EXPECT_STREQ(buf.Text, "Node is not Ready         ");
    // The longest text: a warning header with numbers of the widest form.
    ErrorRecord.WarningCount = INT32_MIN;
    SetDCSerror(0xfffff002, 0, 0, 0, 0, 0);
    GetErrorStrings_D(0xfffff002, 0, 1, buf.Text);
    // The terminator must also fit inside Text.
    EXPECT_LT(std::strlen(buf.Text), sizeof buf.Text);
    for (char c : buf.Guard) EXPECT_EQ(c, 'x');
    // Calling the exports leaves the system marked as set up.
    EXPECT_TRUE(SystemSetUpDone());
}

TEST_F(TextExports, EventTexts) {
    // These address words give the Hs=0,Nd=0,Pr=1,Un= 2,Ch= 5 of the first event line.
    EventAddr = AddrWords{0, 0, 1, 2, 5};
    char text[TAVRIN_TEXT_BUFFER_BYTES];
    EXPECT_EQ(GetEventStrings_D(4, 17, 1, text), 0);
    EXPECT_STREQ(text, " EVENT  4 in 17-th Scan:  Hs=0,Nd=0,Pr=1,Un= 2,Ch= 5 ");
    EXPECT_EQ(GetEventStrings_D(4, 17, 2, text), 0);
    EXPECT_STREQ(text, " Data =  0h; Stat = 80h ");  // EventStat is 128 at load
}

TEST_F(TextExports, ErrorRecordAsRecorded) {
    // The outputs start nonzero, so the call must write each zero itself.
    uint32_t code = 1, addr = 1, reports = 1;
    int32_t errors = -1, warnings = -1;
    EXPECT_EQ(GetErrorRecord_D(&code, &addr, &errors, &warnings, &reports), 0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(addr, 0u);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(reports, 0u);
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    SetDCSerror(0x10002, 0, 0, 1, 4, 5);
    SetDCSerror(0x10002, 0, 0, 1, 4, 5);  // a repeat: not recorded again, but reported
    EXPECT_EQ(GetErrorRecord_D(&code, &addr, &errors, &warnings, &reports), 0);
    EXPECT_EQ(code, 0x10002u);
    // This packs Pr 1, unit 4 and channel 5 of the last code: 16384 + 1024 + 5 = 17413.
    EXPECT_EQ(addr, 1u << 14 | 4u << 8 | 5u);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(warnings, 1);
    // The report count includes all three reports, while the record took only one error and one
    // warning.
    EXPECT_EQ(reports, 3u);
    EXPECT_EQ(GetErrorRecord_D(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TextExports, NoBufferIsRefusedWithoutACrash) {
    EXPECT_EQ(GetErrorStrings_D(0x19001, 3, 1, nullptr), 0);
    EXPECT_EQ(GetEventStrings_D(4, 17, 1, nullptr), 0);
}

}  // namespace
}  // namespace tavrin
