/*
 * Keeps the process-wide error record. SetDCSerror counts each report and drops a repeat of the
 * previous code at a matching address. Otherwise it updates the error or warning count, the last
 * code and its packed address, and the first code and address once. Levels are clamped to fixed
 * markers before they are stored and packed, and PackErrorAddr and UnpackErrorAddr share that bit
 * layout. ResetErrorRecord clears the record and the report count together.
 */
#include "engine/errors/error_record.h"

#include <cstdint>

namespace tavrin {

ErrorRecordRec ErrorRecord;

namespace {
uint32_t reportCount = 0;  // ErrorReportCount
}  // namespace

void ResetErrorRecord() {
    ErrorRecord = ErrorRecordRec{};
    reportCount = 0;
}

uint32_t ErrorReportCount() {
    return reportCount;
}

namespace {

// Out-of-range levels are stored as fixed markers.
int32_t ClampHs(int32_t v) {
    // Values below 1, negatives included, are kept; any other host becomes 9.
    return v < 1 ? v : 9;
}
int32_t ClampNd(int32_t v) {
    return v < 3 ? v : 9;
}
int32_t ClampPr(int32_t v) {
    return v < 2 ? v : 9;
}
int32_t ClampUn(int32_t v) {
    // e.g. unit 15 stays 15, and unit 20 becomes 39.
    return v < 16 ? v : 39;
}
int32_t ClampCh(int32_t v) {
    return v < 66 ? v : 99;
}

// The counts stop at their largest value: a process that runs for long can
// record more than 2^31 failures, and a wrapped error count could read 0.
void CountOne(int32_t& count) {
    if (count < INT32_MAX) ++count;
}

bool SameLevel(int32_t arg, int32_t stored) {
    // An argument of 99 or 100 matches any stored value at that level.
    return arg == stored || arg == 99 || arg == 100;
}

uint32_t PackClamped(ErrorCode code, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    // Bits 26-27 come from the code, host goes to 22-25, node 18-21, port 14-17, unit 8-13,
    // channel 0-7; each level is masked to its field, so the markers 39 and 99 fit.
    return (code & 0x0C000000u) | (static_cast<uint32_t>(hs) & 15) << 22 |
           (static_cast<uint32_t>(nd) & 15) << 18 | (static_cast<uint32_t>(pr) & 15) << 14 |
           (static_cast<uint32_t>(un) & 63) << 8 | (static_cast<uint32_t>(ch) & 255);
}

}  // namespace

uint32_t PackErrorAddr(ErrorCode code, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    return PackClamped(code, ClampHs(hs), ClampNd(nd), ClampPr(pr), ClampUn(un), ClampCh(ch));
}

AddrWords UnpackErrorAddr(uint32_t packed) {
    // Only the five levels come back, as non-negative values; bits 26-27 of the code are not
    // returned.
    return AddrWords{static_cast<int32_t>((packed >> 22) & 15),
                     static_cast<int32_t>((packed >> 18) & 15),
                     static_cast<int32_t>((packed >> 14) & 15),
                     static_cast<int32_t>((packed >> 8) & 63), static_cast<int32_t>(packed & 255)};
}

void SetDCSerror(ErrorCode code, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ErrorRecordRec& r = ErrorRecord;
    // Counted before the repeat test, so ErrorReportCount includes repeats.
    ++reportCount;
    if (code == r.PrevErrorCode && SameLevel(hs, r.PrevErrHs) && SameLevel(nd, r.PrevErrNd) &&
        SameLevel(pr, r.PrevErrPr) && SameLevel(un, r.PrevErrUn) && SameLevel(ch, r.PrevErrCh)) {
        return;
    }
    r.PrevErrorCode = code;
    // A driver warning (kind 3) counts in neither total.
    if (KindOf(code) == KindError) CountOne(r.ErrorCount);
    if (KindOf(code) == KindWarning) CountOne(r.WarningCount);
    r.PrevErrHs = ClampHs(hs);
    r.PrevErrNd = ClampNd(nd);
    r.PrevErrPr = ClampPr(pr);
    r.PrevErrUn = ClampUn(un);
    r.PrevErrCh = ClampCh(ch);
    r.LastErrorAddr =
        PackClamped(code, r.PrevErrHs, r.PrevErrNd, r.PrevErrPr, r.PrevErrUn, r.PrevErrCh);
    r.LastErrorCode = code;
    // FirstErrorCode 0 means none has been recorded, so the first code and address are set once
    // until ResetErrorRecord.
    if (r.FirstErrorCode == 0) {
        r.FirstErrorAddr = r.LastErrorAddr;
        r.FirstErrorCode = code;
    }
}

}  // namespace tavrin
