/*
 * Turns an error code and the shared error and event records into display text. GetErrorStrings
 * builds a header from a count, the code and the address of the last recorded error, and takes a
 * procedure name from GetProcedureName. It also builds a message line from the message table, with
 * the driver status text added when the table row's flag is 1. Mode 1 hands the header and name to
 * the caller, and mode 2 hands over the message; mode 1 for an error or warning also passes all
 * three pieces to the error history. GetEventStrings formats the two event lines from the caller's
 * numbers and the event record. All output goes through BoundedText, which appends into a fixed
 * caller buffer and truncates what does not fit.
 */
#include "engine/errors/error_texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/errors/driver_texts.h"
#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/errors/message_table.h"

namespace tavrin {

namespace {

// Procedure names of kind-1 codes.
struct ProcNameRow {
    uint8_t Proc;
    const char* Name;
};
// GetProcedureName searches this table linearly. A procedure missing here makes its kind-1 codes
// show Unknown Funct and also drops their message line, because Known is then 0.
constexpr ProcNameRow kProcNames[] = {
    {ProcInitDCShost, " InitDCShost : "},  {ProcInitDCSnode, " InitDCSnode : "},
    {ProcInitDCSunit, " InitDCSunit : "},  {ProcWriteDCSstate, "WriteDCSstate: "},
    {ProcSendDCSstate, " SendDCSstate: "}, {ProcTakeDCSstate, " TakeDCSstate: "},
    {ProcReadDCSstate, " ReadDCSstate: "}, {ProcWriteDCSdata, " WriteDCSdata: "},
    {ProcSendDCSdata, " SendDCSdata : "},  {ProcTakeDCSdata, " TakeDCSdata : "},
    {ProcReadDCSdata, " ReadDCSdata : "},  {ProcWaitDCSevent, " WaitDCSevent: "},
    {ProcCloseDCSunit, " CloseDCSunit: "}, {ProcCloseDCSnode, " CloseDCSnode: "},
    {ProcCloseDCShost, " CloseDCShost: "}, {ProcSetDCSstate, " SetDCSstate : "},
    {ProcGetDCSstate, " GetDCSstate : "},  {ProcSetDCSdata, " SetDCSdata  : "},
    {ProcGetScanInfo, " GetScanInfo : "},  {ProcActionError, " Action Error: "},
    {ProcRequestError, " RequestError: "}, {ProcSetGetByAddr, " SetGetByAddr: "},
    {ProcSetGetByName, " SetGetByName: "}, {ProcErrorHandle, " Error Handle: "},
    {ProcScanTimeOut, " Scan TimeOut: "},
};
// Given to an error code whose procedure is not in kProcNames and to any warning other than the
// two below. It always comes with Known 0, so no message line follows it.
constexpr const char* kUnknownFunct = " Unknown Funct ";
// Names of the engine's own warnings (kind 2); none has a message.
constexpr const char* kSkippedChans = " SKIPped CHANs ";
constexpr const char* kThreadTimeOut = " Thread TimeOut";

// %4x prints the code in hex with a width of at least four; e.g. num 3 with code 0x1234 gives "
// ERROR  3: 1234h;".
constexpr const char* kErrorHeader = " ERROR %2d: %4xh;";
constexpr const char* kWarningHeader = " WARNING %2d: %4xh;";
// The widths are minimums, so a 99 marker prints in full; e.g. 1, 0, 2, 5, 12 gives "
// Hs=1,Nd=0,Pr=2,Un= 5,Ch=12 ".
constexpr const char* kAddressText = " Hs=%1d,Nd=%1d,Pr=%1d,Un=%2d,Ch=%2d ";
constexpr const char* kEventLine1 = " EVENT %2d in %2d-th Scan: ";
constexpr const char* kEventLine2 = " Data = %2Xh; Stat = %2Xh ";

// Bounded text in a caller's buffer; always terminated, never overrun.
class BoundedText {
  public:
    // Every use starts from an empty string, so Printf appends only to what this object has
    // written. A zero size leaves the buffer untouched.
    BoundedText(char* buf, size_t size) : buf_(buf), size_(size) {
        if (size_ > 0) buf_[0] = '\0';
    }
    // The attribute counts the implicit this as argument 1, so the format is argument 2 and the
    // variable arguments start at 3. This lets the compiler check each call's arguments against
    // its format.
    __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
        size_t used = size_ > 0 ? std::strlen(buf_) : 0;
        // Appends at the current end. When at most one byte is left, or the size is zero, only the
        // terminator would fit, so the call is dropped; otherwise vsnprintf truncates to the
        // remaining space.
        if (used + 1 >= size_) return;
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf_ + used, size_ - used, format, args);
        va_end(args);
    }
    // The text is passed as an argument and not as the format, so a % inside a name or message
    // prints literally.
    void Add(const char* text) { Printf("%s", text); }

  private:
    char* buf_;
    size_t size_;
};

// The address of the last recorded error, with the out-of-range markers
// 9 (host, node, port) and 39 (unit) shown as 99.
AddrWords LastErrorAddress() {
    // Reads the packed address kept by the recorder. The header therefore shows where the last
    // recorded failure happened, not anything derived from the code being formatted.
    AddrWords a = UnpackErrorAddr(ErrorRecord.LastErrorAddr);
    if (a.Hs == 9) a.Hs = 99;
    if (a.Nd == 9) a.Nd = 99;
    if (a.Pr == 9) a.Pr = 99;
    if (a.Un == 39) a.Un = 99;
    return a;
}

void AddAddress(BoundedText& text, int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    text.Printf(kAddressText, hs, nd, pr, un, ch);
}

// Header line of a kind-1 or kind-2 code; empty for the other kinds.
void BuildHeader(ErrorCode code, int32_t num, char* out, size_t size) {
    BoundedText text(out, size);
    uint32_t kind = KindOf(code);
    if (kind == KindError) {
        text.Printf(kErrorHeader, num, code);
    } else if (kind == KindWarning) {
        // A warning header shows the recorder's warning count; the caller's num is used only for
        // errors.
        text.Printf(kWarningHeader, ErrorRecord.WarningCount, code);
    } else {
        // Kinds other than error and warning leave the buffer empty from the constructor.
        // GetErrorStrings then writes no history record for them.
        return;
    }
    AddrWords a = LastErrorAddress();
    AddAddress(text, a.Hs, a.Nd, a.Pr, a.Un, a.Ch);
}

// Message line: the message text and, where its row asks for it, the driver
// status text. Empty for a procedure without a name.
void BuildMessage(ErrorCode code, bool known, char* out, size_t size) {
    BoundedText text(out, size);
    // Callers pass Known from GetProcedureName, which is 1 only for a kind-1 code whose procedure
    // is in kProcNames. Warnings and kinds 0 and 3 therefore get an empty message line.
    if (!known) return;
    ErrorText msg = GetErrorText(code);
    text.Add(msg.Text);
    // Flag 1 asks for the driver status text of the same code. HwErrorText writes it into a local
    // buffer, and it is appended after the message. The 64-byte buffer in GetErrorStrings
    // truncates the combined text.
    if (msg.Flag == 1) {
        char driver[kHwErrorTextBytes];
        HwErrorText(code, driver);
        text.Add(driver);
    }
}

}  // namespace

ProcedureName GetProcedureName(ErrorCode code) {
    uint32_t proc = ProcedureOf(code);
    switch (KindOf(code)) {
        case KindError:
            for (const ProcNameRow& row : kProcNames) {
                // The first row with the procedure wins, and its name comes with Known 1, so a
                // message line is built for it.
                if (row.Proc == proc) return {row.Name, 1};
            }
            return {kUnknownFunct, 0};
        case KindWarning:
            // Both warning names come with Known 0, so a warning never gets a message line.
            if (proc == ProcInitDCShost) return {kSkippedChans, 0};
            if (proc == ProcInitDCSnode) return {kThreadTimeOut, 0};
            return {kUnknownFunct, 0};
        default:
            return {"", 0};
    }
}

int32_t GetErrorStrings(ErrorCode code, int32_t num, int32_t mode, char* out, size_t outSize) {
    // Checked before anything is built, so an unknown mode neither writes to out nor adds a
    // history record.
    if (mode != kTextHeader && mode != kTextMessage) return 0;
    char header[96];
    // Header and message are built in either mode because the history record written for mode 1
    // needs all three parts.
    BuildHeader(code, num, header, sizeof header);
    ProcedureName proc = GetProcedureName(code);
    char message[64];
    BuildMessage(code, proc.Known == 1, message, sizeof message);

    // A null out skips only the copy; mode 1 still writes the history record below.
    if (out != nullptr) {
        BoundedText text(out, outSize);
        if (mode == kTextHeader) {
            text.Add(header);
            text.Add(proc.Name);
        } else {
            text.Add(message);
        }
    }
    // Kinds 0 and 3 have no header, so they leave no history record.
    uint32_t kind = KindOf(code);
    if (mode == kTextHeader && (kind == KindError || kind == KindWarning)) {
        WriteErrorHistory(header, proc.Name, message);
    }
    return 0;
}

// A null out, or a mode other than 1 or 2, returns before any BoundedText exists, so the buffer
// keeps its old contents.
void GetEventStrings(int32_t a, int32_t b, int32_t mode, char* out, size_t outSize) {
    if (out == nullptr) return;
    if (mode == kTextHeader) {
        BoundedText text(out, outSize);
        // a and b fill the event and scan number slots. The address is EventAddr as last stored,
        // without the 99 marker mapping used for errors.
        text.Printf(kEventLine1, a, b);
        AddAddress(text, EventAddr.Hs, EventAddr.Nd, EventAddr.Pr, EventAddr.Un, EventAddr.Ch);
    } else if (mode == kTextMessage) {
        BoundedText text(out, outSize);
        // %2X prints at least two upper-case hex digits; while EventStat holds its load value 128
        // it shows as 80h.
        text.Printf(kEventLine2, EventData, EventStat);
    }
}

}  // namespace tavrin
