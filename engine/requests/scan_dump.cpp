/*
 * Builds the scan dump in RespMess as nested blocks, each with a length prefix. GetScanInfo resets
 * MessCursor to just past the header and opens the system block, whose children descend through
 * FillHostInfo, FillNodeInfo, FillPortInfo and FillUnitInfo down to each channel. AppendBlock is
 * the frame every level shares: it reserves the two-byte length, runs the children, appends the
 * closing bytes and writes the length last, once the size is known. MessCursor is the state all
 * writers advance; a failure at any level rewinds it to that block's start, and the error code
 * passes up each level unchanged.
 */
#include "engine/requests/scan_dump.h"

#include <cstdlib>
#include <cstring>

#include "engine/calib/calib.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/request_words.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/model/value_code.h"
#include "engine/requests/message.h"

namespace tavrin {

namespace {

// Fixed closing byte of every host block; the other levels close with a status value instead.
constexpr uint8_t kHostClosing = 76;
// Cap on a unit's Usts item; a longer encoding is cut to its first four bytes.
constexpr int kUnitStateItemMax = 4;

// One block at MessCursor: the length word, the children, the closing bytes.
// A failing child, or no room left for the closing bytes, puts the cursor
// back at the block's start.
template <class Children>
int32_t AppendBlock(Children children, const uint8_t* closing, int closingLen, ErrorCode overflow) {
    // The two bytes at start are reserved for the length word, which is written only after the
    // children and closing bytes have fitted.
    const int32_t start = MessCursor;
    MessCursor += 2;
    int32_t r = children();
    // A cursor already at the buffer's end leaves no room for the closing bytes, so that case
    // fails without trying to append.
    if (r == 0 && (MessCursor >= kMessBytes || !AppendAtCursor(RespMess, closing, closingLen))) {
        r = static_cast<int32_t>(overflow);
    }
    if (r != 0) {
        // Rewinding discards everything the children wrote, so a parent's cursor never stands
        // inside a half-written block.
        MessCursor = start;
        return r;
    }
    // The length includes the length word itself: a unit whose 66 channels took 4 bytes each and
    // whose state item took 1 byte gives 2 + 264 + 1 = 267.
    PutLe16(MessBytesToWrite(RespMess, start, 2), static_cast<uint16_t>(MessCursor - start));
    return 0;
}

// The value the dump carries for one channel.
float DumpValue(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                const UnitRec& rec, int32_t frag, int32_t pos, uint64_t raw) {
    float value = ChanRawToPhys(host, node, port, unit, chan, static_cast<int32_t>(raw));
    // The limit byte replaces the physical value only in limit mode and only for a ready channel;
    // otherwise the physical value stays.
    if (LimitCheckFlag != 0 && IsReady(rec.Csts[frag][pos])) {
        const float* lim = LimitSetOf(rec.LimitNo[frag][pos]);
        value = PhysToLimitByte(value, lim[LimLowAlarm], lim[LimLowWarning], lim[LimNominal],
                                lim[LimHighWarning], lim[LimHighAlarm]);
    }
    return value;
}

// Appends the value and the status item of one channel.
bool AppendChannel(float value, uint32_t status) {
    uint8_t item[kNumberCodeMax];
    int size = EncodeFloatCode(&value, item);
    if (size == 0) {
        // A text of 16 or more characters has no item; readers would misread
        // the rest of the unit.
        const float noValue = kNoValue;
        size = EncodeFloatCode(&noValue, item);
    }
    // A false from either append means the buffer is full; FillUnitInfo turns it into
    // ErrFillUnitInfo and the whole unit is rewound.
    if (!AppendAtCursor(RespMess, item, size)) return false;
    int32_t st = static_cast<int32_t>(status);
    size = EncodeIntCode(&st, item);
    return AppendAtCursor(RespMess, item, size);
}

const NodeRec* NodeRecOf(int32_t host, int32_t node) {
    // Only host 0 has records, and its node n is NodeTab[n]; a node outside 0 .. kNodeCount-1
    // gives null, which the callers report as ErrStructure.
    int32_t index = node + 2 * host;
    return host == 0 && index >= 0 && index < kNodeCount ? &NodeTab[index] : nullptr;
}

// The decimal number in front of `letter` within text[from, limit); the
// position behind the letter and its ':' goes to *next. A piece of 20 or
// more characters reads as 0. false when the letter is not found.
bool ReadTimePiece(const char* text, int len, int from, int limit, char letter, uint8_t* out,
                   int* next) {
    int end = from;
    while (end < limit && end < len && text[end] != letter) ++end;
    // When the letter is missing, *out and *next are left untouched, so the search for the next
    // letter starts from the same position.
    if (end >= limit || end >= len) return false;
    int pieceLen = end - from;
    int value = 0;
    if (pieceLen < 20) {
        char piece[20];
        std::memcpy(piece, text + from, static_cast<size_t>(pieceLen));
        piece[pieceLen] = '\0';
        value = std::atoi(piece);
    }
    *out = static_cast<uint8_t>(value);
    *next = end + 1;
    // The ':' after the letter is optional.
    if (*next < len && text[*next] == ':') ++*next;
    return true;
}

// MessTime from the numbers of ScanTimeText ("%2dd:%2dh:%2dm:%2ds:"); a
// letter that is not found leaves its byte unwritten.
void PutMessTimeFromText() {
    const char letters[4] = {'d', 'h', 'm', 's'};
    const int len = static_cast<int>(strnlen(ScanTimeText, kTimeTextBytes));
    int pos = 0;
    for (int k = 0; k < 4; ++k) {
        uint8_t value = 0;
        // Each letter must appear before 20, 40, 60 and 80 characters in turn. For " 3d: 4h:", 'd'
        // is found at 2, giving a day of 3, and the search for 'h' starts at 4.
        if (ReadTimePiece(ScanTimeText, len, pos, 20 * (k + 1), letters[k], &value, &pos)) {
            *MessBytesToWrite(RespMess, OffMessTime + k, 1) = value;
        }
    }
}

}  // namespace

int32_t FillUnitInfo(int32_t host, int32_t node, int32_t port, int32_t unit) {
    int32_t nodeIndex = 0, unitIndex = 0;
    int32_t r = GetUnitIndex(host, node, port, unit, &nodeIndex, &unitIndex);
    // An address without a unit record returns the lookup's code, and it is not recorded.
    if (r != 0) return r;
    const UnitRec& rec = UnitTab[unitIndex];
    auto channels = [&]() -> int32_t {
        for (int32_t chan = 0; chan < kChanCount; ++chan) {
            int32_t frag = 0, pos = 0;
            uint64_t raw = 0;
            // A channel whose fragment or raw value is missing is recorded at its own channel
            // number, and the whole unit fails.
            if (GetChanFragment(unitIndex, chan, &frag, &pos) != 0 ||
                !GetChanValue(rec, frag, pos, &raw)) {
                SetDCSerror(ErrFillUnitInfo, host, node, port, unit, chan);
                return static_cast<int32_t>(ErrFillUnitInfo);
            }
            float value = DumpValue(host, node, port, unit, chan, rec, frag, pos, raw);
            if (!AppendChannel(value, rec.Csts[frag][pos])) {
                return static_cast<int32_t>(ErrFillUnitInfo);
            }
        }
        return 0;
    };
    uint8_t state[kNumberCodeMax];
    int32_t usts = static_cast<int32_t>(rec.Usts);
    int stateLen = EncodeIntCode(&usts, state);
    if (stateLen > kUnitStateItemMax) stateLen = kUnitStateItemMax;
    r = AppendBlock(channels, state, stateLen, ErrFillUnitInfo);
    // Any failure, including a channel failure already recorded above, is also recorded at channel
    // 99.
    if (r != 0) SetDCSerror(r, host, node, port, unit, 99);
    return r;
}

int32_t FillPortInfo(int32_t host, int32_t node, int32_t port) {
    const NodeRec* rec = NodeRecOf(host, node);
    // Only ports 0 and 1 exist; the block closes with that port's Psts low byte.
    if (rec == nullptr || port < 0 || port > 1) return static_cast<int32_t>(ErrStructure);
    const uint8_t closing = static_cast<uint8_t>(rec->Psts[port]);
    return AppendBlock(
        [&]() -> int32_t {
            for (int32_t unit = 0; unit < kUnitsPerPort; ++unit) {
                // The first failing unit stops the port.
                int32_t r = FillUnitInfo(host, node, port, unit);
                if (r != 0) return r;
            }
            return 0;
        },
        &closing, 1, ErrFillPortInfo);
}

int32_t FillNodeInfo(int32_t host, int32_t node) {
    const NodeRec* rec = NodeRecOf(host, node);
    if (rec == nullptr) return static_cast<int32_t>(ErrStructure);
    const uint8_t closing = static_cast<uint8_t>(rec->Nsts);
    return AppendBlock(
        [&]() -> int32_t {
            int32_t r = FillPortInfo(host, node, 0);
            // Port 1 is written only after port 0 has succeeded.
            return r != 0 ? r : FillPortInfo(host, node, 1);
        },
        &closing, 1, ErrFillNodeInfo);
}

int32_t FillHostInfo(int32_t host) {
    // A host block holds only node 0.
    return AppendBlock([&] { return FillNodeInfo(host, 0); }, &kHostClosing, 1, ErrFillHostInfo);
}

int32_t GetScanInfo() {
    MessCursor = kMessHeaderBytes;
    const uint8_t closing = static_cast<uint8_t>(SystStatus);
    int32_t r = AppendBlock([] { return FillHostInfo(0); }, &closing, 1, ErrFillScanInfo);
    // The cursor is restored whether or not the dump succeeded, so later writers start at the end
    // of the header again.
    MessCursor = kMessHeaderBytes;
    if (r != 0) return r;
    // The system block's own length word, which sits right after the header, plus the header size
    // gives the total reply length.
    PutMessLength(RespMess,
                  static_cast<uint16_t>(GetLe16(MessBytes(RespMess, kMessHeaderBytes)) + kMessHeaderBytes));
    PutInfoAddr(
        RespMess,
        MessAddr{static_cast<uint8_t>(SystMax.HostMAX), static_cast<uint8_t>(SystMax.NodeMAX),
                 static_cast<uint8_t>(SystMax.PortMAX), static_cast<uint8_t>(SystMax.UnitMAX),
                 static_cast<uint8_t>(SystMax.ChanMAX)});
    PutMessTimeFromText();
    return 0;
}

DumpBytes ReplyDump() {
    // The view spans the whole area after the header, not just the bytes the dump wrote.
    return DumpBytes(MessBytes(RespMess, kMessHeaderBytes), kMessBytes - kMessHeaderBytes);
}

int32_t WriteReplyScanHistory(uint32_t mask) {
    const MessTimeRec t = GetMessTime(RespMess);
    // The day byte of the reply time is not passed on.
    return WriteScanHistory(ReplyDump(), {t.Hour, t.Minute, t.Second}, mask);
}

void GetScanUptime(uint8_t* day, uint8_t* hour, uint8_t* minute, uint8_t* second) {
    MessTimeRec t = GetMessTime(RespMess);
    *day = t.Day;
    *hour = t.Hour;
    *minute = t.Minute;
    *second = t.Second;
}

}  // namespace tavrin
