// The time texts "%2dd:%2dh:%2dm:%2ds:" of day of month, hour, minute and
// second: ScanTimeText (the engine's start, a scan's start or end, the last
// dump) and EventTimeText (the last event). Every write goes through here.
#pragma once

namespace tavrin {

inline constexpr int kTimeTextBytes = 24;

extern char ScanTimeText[kTimeTextBytes];
extern char EventTimeText[kTimeTextBytes];

void FormatTimeText(char (&out)[kTimeTextBytes], int day, int hour, int minute, int second);

// The text of the local time now (platform/clock).
void SetTimeTextNow(char (&out)[kTimeTextBytes]);

// Both texts empty again.
void ResetTimeTexts();

}  // namespace tavrin
