// Exports of the error and event texts, whose caller's buffer holds
// TAVRIN_TEXT_BUFFER_BYTES bytes, and of the error record.
#include "engine/api/export_call.h"
#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "tavrin.h"

extern "C" {

int32_t GetErrorStrings_D(uint32_t code, int32_t num, int32_t mode, char* text) {
    const tavrin::ExportCall call;
    // The engine is told the caller's buffer size, and its result is returned as is.
    return tavrin::GetErrorStrings(code, num, mode, text, TAVRIN_TEXT_BUFFER_BYTES);
}

// Any null output is skipped, so a caller can ask for any subset; the call always returns 0.
int32_t GetErrorRecord_D(uint32_t* lastCode, uint32_t* lastAddr, int32_t* errors, int32_t* warnings,
                         uint32_t* reports) {
    const tavrin::ExportCall call;
    // The global record is read through a const reference, so this export never changes it.
    const tavrin::ErrorRecordRec& record = tavrin::ErrorRecord;
    if (lastCode != nullptr) *lastCode = record.LastErrorCode;
    if (lastAddr != nullptr) *lastAddr = record.LastErrorAddr;
    if (errors != nullptr) *errors = record.ErrorCount;
    if (warnings != nullptr) *warnings = record.WarningCount;
    // Counts every SetDCSerror call, including the repeats that ErrorCount and WarningCount skip.
    if (reports != nullptr) *reports = tavrin::ErrorReportCount();
    return 0;
}

int32_t GetEventStrings_D(int32_t a, int32_t b, int32_t mode, char* text) {
    const tavrin::ExportCall call;
    // The engine's result is not used; this export always returns 0.
    tavrin::GetEventStrings(a, b, mode, text, TAVRIN_TEXT_BUFFER_BYTES);
    return 0;
}

}  // extern "C"
