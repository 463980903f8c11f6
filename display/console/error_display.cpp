/*
 * Puts an error's header text on the console at (x, y) and its message text one line below. This
 * happens only when both console warning flags are set and the code is not 0. It then holds both
 * lines for one second. Events show nothing.
 */
#include "display/console/error_display.h"

#include "display/console/console.h"
#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "engine/model/tables.h"
#include "engine/util/pause.h"

namespace tavrin {

void ShowDCSerror(ErrorCode code, int32_t x, int32_t y) {
    constexpr uint32_t kConsoleShown = FlagConsoleWarn | FlagConsoleShow;
    if (code == 0 || (SystemFlags & kConsoleShown) != kConsoleShown) return;
    static char headerLine[380];
    static char messageLine[380];
    GetErrorStrings(code, ErrorRecord.ErrorCount, kTextHeader, headerLine, sizeof headerLine);
    ConsWrite(x, y, headerLine);
    GetErrorStrings(code, ErrorRecord.ErrorCount, kTextMessage, messageLine, sizeof messageLine);
    // The message line starts 11 columns right of the header.
    ConsWrite(x + 11, y + 1, messageLine);
    SleepMs(1000);
}

void ShowDCSevent(int32_t, int32_t) {}

}  // namespace tavrin
