// The time texts ScanTimeText and EventTimeText: "%2dd:%2dh:%2dm:%2ds:" of day
// of month, hour, minute and second.
#pragma once

#include "engine/model/tables.h"

namespace tavrin {

void FormatTimeText(char (&out)[kTimeTextBytes], int day, int hour, int minute, int second);

// The text of the local time now (platform/clock).
void SetTimeTextNow(char (&out)[kTimeTextBytes]);

}  // namespace tavrin
