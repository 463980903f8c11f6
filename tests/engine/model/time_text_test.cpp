#include "engine/model/time_text.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

TEST(TimeText, PadsEachNumberToTwoPlaces) {
    char text[kTimeTextBytes];
    FormatTimeText(text, 5, 0, 17, 9);
    EXPECT_STREQ(text, " 5d: 0h:17m: 9s:");
    FormatTimeText(text, 255, 255, 255, 255);  // the widest: bytes taken from a message
    EXPECT_STREQ(text, "255d:255h:255m:255s:");
}

using TimeTextNow = test::TempDirTest;

TEST_F(TimeTextNow, UsesTheLocalTimeOfTheClock) {
    char text[kTimeTextBytes];
    SetTimeTextNow(text);  // the fixture's manual clock starts at the 15th, 10:30:45
    EXPECT_STREQ(text, "15d:10h:30m:45s:");
}

}  // namespace
}  // namespace tavrin
