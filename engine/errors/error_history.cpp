#include "engine/errors/error_history.h"

#include "platform/clock/clock.h"
#include "platform/files/regular_file.h"

namespace tavrin {

std::FILE* HistErrorFile;
int32_t HistErrorMax;
int32_t HistErrorLines;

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

int OpenHistoryFile(std::FILE*& file, bool wanted, const char* name, ErrorCode openCode) {
    CloseHistoryFile(file);
    if (!wanted) return 0;
    // A link in the file's place is refused, so the emptying never reaches a file elsewhere.
    file = OpenRegularFile(name, "w+", LinkRule::Refuse);
    return file == nullptr ? static_cast<int>(openCode) : 0;
}

void CloseHistoryFile(std::FILE*& file) {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
}

void ResetErrorHistory() {
    CloseHistoryFile(HistErrorFile);
    HistErrorMax = 0;
    HistErrorLines = 0;
}

}  // namespace tavrin
