#include "engine/errors/error_history.h"

#include <cstdio>

#include "engine/model/tables.h"
#include "platform/clock/clock.h"

namespace tavrin {

namespace {
constexpr const char* kStampFormat = "\n\n Tm = %2dd:%2dh:%2dm:%2ds: ";
}

void WriteErrorHistory(const char* header, const char* procName, const char* message) {
    std::FILE* f = HistErrorFile;
    if (HistErrorMax <= 0 || f == nullptr) return;
    platform::TimeOfDay now = platform::LocalTime();
    HistErrorLines += 1;
    if (HistErrorLines > HistErrorMax) {
        HistErrorLines = 0;
        std::fseek(f, 0, SEEK_SET);
    }
    std::fprintf(f, kStampFormat, now.Day, now.Hour, now.Minute, now.Second);
    std::fprintf(f, "%s\n%s%s", header, procName, message);
    // Each record reaches the file at once, so a crash of the host loses none.
    std::fflush(f);
}

}  // namespace tavrin
