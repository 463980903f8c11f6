/*
 * Writes one scan dump as a text record: a time header, then one line per node-0 channel whose
 * status meets the caller's mask, while counting those channels by limit class. The ring position
 * advances by the growth of ScanCounter since the last record, and once it passes HistScanMax the
 * file is rewound. Channels are read through one SnapshotUnitReader per unit into CurrAddress,
 * CurrValue and CurrStatus. Those shared words are saved first and put back at the end, so the
 * running request sees them unchanged.
 */
#include "engine/model/scan_history.h"

#include <cstring>

#include "engine/errors/error_history.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"

namespace tavrin {

std::FILE* HistScanFile;
int32_t HistScanMax;
int32_t ScansSinceRewind;
uint32_t LastScanCount;
int32_t ChanCountOk;
int32_t ChanCountWarn;
int32_t ChanCountAlarm;
int32_t ChanCountFault;

void ResetScanHistory() {
    CloseHistoryFile(HistScanFile);
    HistScanMax = 0;
    ScansSinceRewind = 0;
    LastScanCount = 0;
    ChanCountOk = ChanCountWarn = ChanCountAlarm = ChanCountFault = 0;
}

namespace {

// Indexed by the status class bits: 0 '.', 1 alarm 'A', 2 warning 'W', 3 fault 'F', matching
// CountClass.
constexpr char kClassMark[4] = {'.', 'A', 'W', 'F'};

// Advances the ring by the scans finished since the last record.
void CountScans() {
    // If ScanCounter has fallen below LastScanCount, nothing is added and LastScanCount is kept,
    // so the ring stands still until the counter passes it again.
    if (LastScanCount < ScanCounter) {
        ScansSinceRewind += static_cast<int32_t>(ScanCounter - LastScanCount);
        LastScanCount = ScanCounter;
    }
}

void WriteHeader(std::FILE* f, const DumpTime& t) {
    // Prints at most kTimeTextBytes characters of the time text, even when no terminating zero
    // lies within them.
    int textLen = static_cast<int>(strnlen(ScanTimeText, kTimeTextBytes));
    std::fprintf(f, "\n  %d:%d:%d Tm = %.*s ", t.Hour, t.Minute, t.Second, textLen, ScanTimeText);
}

// Blanks that line the status up to five hexadecimal digits.
int StatusPad(uint32_t s) {
    // For example, status 0x3a8 gives 1+1+0+0+1 = 3 blanks before "3a8", six columns in all.
    return (s < 0x10000) + (s < 0x1000) + (s < 0x100) + (s < 0x10) + 1;
}

// Blanks that line the value's integer part up and give a sign column.
int ValuePad(float v) {
    // For example, 12.5 gives 1+1+0+1 = 3 blanks before "12.50", and -12.5 gives 2 blanks before
    // "-12.50", so both end at the eighth column.
    return (v > -1000 && v < 1000) + (v > -100 && v < 100) + (v > -10 && v < 10) + (v >= 0);
}

void WriteChannelLine(std::FILE* f, const AddrWords& a, float value, uint32_t status) {
    std::fprintf(
        f, "\n%c Sc = %3d Hs = %1d Nd = %1d Pr = %1d Un =%2d Ch = %2d St =%*s%2xh  Dt =%*s%3.2f ",
        kClassMark[status & kClassMask], static_cast<int>(ScanCounter), a.Hs, a.Nd, a.Pr, a.Un,
        a.Ch, StatusPad(status), "", status, ValuePad(value), "", static_cast<double>(value));
}

void CountClass(uint32_t status) {
    switch (status & kClassMask) {
        case 0:
            ++ChanCountOk;
            break;
        case 1:
            ++ChanCountAlarm;
            break;
        case 2:
            ++ChanCountWarn;
            break;
        default:
            ++ChanCountFault;
            break;
    }
}

}  // namespace

int32_t WriteScanHistory(DumpBytes dump, DumpTime taken, uint32_t mask) {
    // With HistScanMax 0 the ring does not move and nothing is written, but the class counts are
    // still made.
    bool keep = HistScanMax > 0;
    std::FILE* file = keep ? HistScanFile : nullptr;
    if (keep) {
        CountScans();
        if (ScansSinceRewind > HistScanMax) {
            ScansSinceRewind = 0;
            if (file != nullptr) std::fseek(file, 0, SEEK_SET);
        }
        if (file != nullptr) WriteHeader(file, taken);
    }
    // Cleared on every call, so the counts always describe the latest dump only.
    ChanCountOk = ChanCountWarn = ChanCountAlarm = ChanCountFault = 0;

    const AddrWords savedAddress = CurrAddress;
    const float savedValue = CurrValue;
    const uint32_t savedStatus = CurrStatus;
    int32_t result = 0;
    // Only host 0, node 0 is walked: ports 0-1, 16 units each, 66 channels each.
    for (int32_t port = 0; port < 2; ++port) {
        for (int32_t unit = 0; unit < kUnitsPerPort; ++unit) {
            SnapshotUnitReader reader(dump, 0, 0, port, unit);
            for (int32_t chan = 0; chan < kChanCount; ++chan) {
                CurrAddress = AddrWords{0, 0, port, unit, chan};
                int32_t r = reader.Read(chan, &CurrValue, &CurrStatus);
                // A failed channel is neither counted nor written; the reader has already recorded
                // it, and only the first failing code is returned.
                if (r != 0) {
                    if (result == 0) result = r;
                    continue;
                }
                if ((CurrStatus & mask) == 0) continue;
                CountClass(CurrStatus);
                if (file != nullptr) WriteChannelLine(file, CurrAddress, CurrValue, CurrStatus);
            }
        }
    }
    if (file != nullptr) {
        std::fputs("\n", file);
        std::fflush(file);  // a record is complete on disk while the file stays open
    }
    CurrAddress = savedAddress;
    CurrValue = savedValue;
    CurrStatus = savedStatus;
    return result;
}

}  // namespace tavrin
