/*
 * Writes the shared scan and event time texts, formatting the local clock through FormatTimeText.
 */
#include "engine/model/time_text.h"

#include <cstdio>

#include "platform/clock/clock.h"

namespace tavrin {

char ScanTimeText[kTimeTextBytes];
char EventTimeText[kTimeTextBytes];

void FormatTimeText(char (&out)[kTimeTextBytes], int day, int hour, int minute, int second) {
    // Each field is at least two wide: day 3 at 7:05:42 gives " 3d: 7h: 5m:42s:", 16 characters.
    std::snprintf(out, sizeof out, "%2dd:%2dh:%2dm:%2ds:", day, hour, minute, second);
}

void SetTimeTextNow(char (&out)[kTimeTextBytes]) {
    platform::TimeOfDay now = platform::LocalTime();
    FormatTimeText(out, now.Day, now.Hour, now.Minute, now.Second);
}

void ResetTimeTexts() {
    ScanTimeText[0] = '\0';
    EventTimeText[0] = '\0';
}

}  // namespace tavrin
