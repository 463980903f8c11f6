// The error recorder: keeps the last and the first recorded code with the
// packed address of the channel concerned, and counts errors and warnings.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

// A five-part address held in 32-bit words (current request, last event, a
// packed error address unpacked).
struct AddrWords {
    int32_t Hs, Nd, Pr, Un, Ch;
};

struct ErrorRecordRec {
    uint32_t LastErrorCode;
    uint32_t LastErrorAddr;
    uint32_t FirstErrorCode;
    uint32_t FirstErrorAddr;
    int32_t ErrorCount;
    int32_t WarningCount;
    uint32_t PrevErrorCode;
    int32_t PrevErrHs, PrevErrNd, PrevErrPr, PrevErrUn, PrevErrCh;
};

// One instance per process, zero at load; only ResetErrorRecord clears it,
// together with the report count.
extern ErrorRecordRec ErrorRecord;
void ResetErrorRecord();

// Records a failure at an address (99 or 100 in a level that is not concerned).
// A repeat of the previous call's code at the same stored levels is ignored.
void SetDCSerror(ErrorCode code, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);

// The number of failures reported to SetDCSerror, the ignored repeats included,
// modulo 2^32: it changes with every report, so a caller that reads it before
// and after a call sees whether the call reported a failure.
uint32_t ErrorReportCount();

// Packs five address levels as LastErrorAddr does, with the code's bits 26-27.
uint32_t PackErrorAddr(ErrorCode code, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);

// Unpacked form of a packed error address.
AddrWords UnpackErrorAddr(uint32_t packed);

}  // namespace tavrin
