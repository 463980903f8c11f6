#include "drivers/serial/serial.h"

#include "drivers/backend.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"

namespace tavrin {

const BackEnd SerialBackEnd = {
    .Family = "Serial",
    .InitNode = &SerInitNode,
    .InitUnit = &SerInitUnit,
    .SendData = &SerSendData,
    .TakeData = &SerTakeData,
    .SendStri = &SerSendStri,
    .TakeStri = &SerTakeStri,
    .ClosUnit = &SerClosUnit,
    .ClosNode = &SerClosNode,
    // The handles are all the family keeps: releasing them is its reset.
    .ReleasePorts = &ResetSerialFamily,
};

namespace {

using platform::SerialHandle;
using platform::SerialResult;

SerialHandle ComHandles[kComHandleCount];

constexpr uint8_t kCarriageReturn = 13;
constexpr int32_t kTextChans = 65;  // a text covers channels 0-64 at most

constexpr int32_t kReadByteMs = ComTimeouts.ReadPerByteMs + ComTimeouts.ReadConstantMs;
constexpr int32_t kWriteByteMs = ComTimeouts.WritePerByteMs + ComTimeouts.WriteConstantMs;

// The unit record of (h, n, p, u): 0, or the refusal ORed with `code`.
int LocateUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un, ErrorCode code, int32_t* unit) {
    int32_t node = 0;
    const int e = GetUnitIndex(hs, nd, pr, un, &node, unit);
    return e != 0 ? static_cast<int>(e | code) : 0;
}

// The byte of channel ch: the first byte of its value place. 0, or the refusal
// ORed with `code`; a place that would start past the fragment's eight bytes is
// refused as past the last fragment.
int LocateChanByte(int32_t unit, int32_t ch, ErrorCode code, uint8_t** byte) {
    int32_t frag = 0, pos = 0;
    int e = GetChanFragment(unit, ch, &frag, &pos);
    UnitRec& rec = UnitTab[unit];
    const int32_t offset = pos * rec.ChanBytes;
    if (e == 0 && offset >= kFragPositions) e = ErrFragmentMax;
    if (e != 0) return static_cast<int>(e | code);
    *byte = &rec.Fragm[frag][offset];
    return 0;
}

// The unit record and the byte of channel ch of (h, n, p, u).
int LocateChan(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, ErrorCode code,
               int32_t* unit, uint8_t** byte) {
    const int e = LocateUnit(hs, nd, pr, un, code, unit);
    return e != 0 ? e : LocateChanByte(*unit, ch, code, byte);
}

// A channel to send to: located, on a unit of 1-byte channels.
int LocateSendChan(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, int32_t* unit,
                   uint8_t** byte) {
    if (int e = LocateChan(hs, nd, pr, un, ch, kSerSendCode, unit, byte)) return e;
    return UnitTab[*unit].ChanBytes > 1 ? static_cast<int>(kSerSendCode) : 0;
}

}  // namespace

SerialHandle ComHandle(int port) {
    return port >= 0 && port < kComHandleCount ? ComHandles[port] : 0;
}

int SerInitNode(int32_t hs, int32_t nd, int32_t pr) {
    int32_t unit = 0;
    if (int e = LocateUnit(hs, nd, pr, 0, kSerInitNodeCode, &unit)) return e;
    if (HostSimulates()) return 0;
    const NodeRec& node = NodeTab[nd];
    const uint32_t nodeState = StateOf(node.Nsts);
    if ((nodeState != kStateConfigured && nodeState != kStateReady) ||
        StateOf(node.Psts[pr]) != kStateConfigured) {
        return 0;
    }
    // The port number's handle still open (for the other node, or left by a
    // ClosNode that failed) is kept: opening again would lose it, whatever
    // device the port's name gives now. A port held by another process does not
    // open either.
    if (ComHandles[pr] != 0) return static_cast<int>(kSerInitNodeCode);
    const SerialHandle handle = platform::SerialOpen(pr);
    if (handle == 0) return static_cast<int>(kSerInitNodeCode);
    ComHandles[pr] = handle;
    // Settings and time-outs are one termios write here; a device that refuses
    // it fails the open, and its handle stays for ClosNode to close.
    if (!platform::SerialConfigure(handle, kComBaud)) return static_cast<int>(kSerInitNodeCode);
    return 0;
}

int SerInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t unit = 0;
    if (int e = LocateUnit(hs, nd, pr, un, kSerInitUnitCode, &unit)) return e;
    for (int32_t ch = 0; ch < kChanCount; ++ch) {
        int32_t frag = 0, pos = 0;
        if (int e = GetChanFragment(unit, ch, &frag, &pos)) {
            return static_cast<int>(e | kSerInitUnitCode);
        }
        PutChanValue(UnitTab[unit], frag, pos, 0);
    }
    if (HostSimulates()) return 0;
    if (StateOf(UnitTab[unit].Usts) != kStateConfigured) return static_cast<int>(kSerInitUnitCode);
    return 0;
}

int SerSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0;
    uint8_t* byte = nullptr;
    if (int e = LocateSendChan(hs, nd, pr, un, ch, &unit, &byte)) return e;
    // A byte the device does not take within the time-out counts as sent.
    const SerialResult r = platform::SerialWriteByte(ComHandles[pr], *byte, kWriteByteMs);
    return r == SerialResult::Failed ? static_cast<int>(kSerSendCode) : 0;
}

int SerTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0;
    uint8_t* byte = nullptr;
    if (int e = LocateChan(hs, nd, pr, un, ch, kSerTakeCode, &unit, &byte)) return e;
    // No byte within the time-out is a failure too: the channel keeps its old
    // byte, and the caller marks it as not measured.
    uint8_t got = 0;
    if (platform::SerialReadByte(ComHandles[pr], &got, kReadByteMs) != SerialResult::Done) {
        return static_cast<int>(kSerTakeCode);
    }
    *byte = got;
    return 0;
}

int SerSendStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0;
    uint8_t* byte = nullptr;
    if (int e = LocateSendChan(hs, nd, pr, un, ch, &unit, &byte)) return e;
    // Up to and including the first CR; without one, all 65 characters, zeros
    // included. A character the device refuses does not stop the text; a
    // device that has gone does.
    for (int32_t i = 0; ch + i < kTextChans; ++i) {
        if (int e = LocateChanByte(unit, ch + i, kSerSendCode, &byte)) return e;
        *byte = static_cast<uint8_t>(SendString[i]);
        if (SerSendData(hs, nd, pr, un, ch + i) != 0 && platform::SerialGone(ComHandles[pr])) {
            return static_cast<int>(kSerSendCode);
        }
        if (*byte == kCarriageReturn) break;
    }
    return 0;
}

int SerTakeStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0;
    uint8_t* byte = nullptr;
    if (int e = LocateChan(hs, nd, pr, un, ch, kSerTakeCode, &unit, &byte)) return e;
    // A character that does not arrive leaves its channel's old byte in the
    // text. A device that has gone ends the text before that character.
    int32_t i = 0;
    for (; ch + i < kTextChans; ++i) {
        if (int e = LocateChanByte(unit, ch + i, kSerTakeCode, &byte)) return e;
        if (SerTakeData(hs, nd, pr, un, ch + i) != 0 && platform::SerialGone(ComHandles[pr])) {
            TakeString[i] = '\0';
            return static_cast<int>(kSerTakeCode);
        }
        TakeString[i] = static_cast<char>(*byte);
        if (*byte == kCarriageReturn) {
            TakeString[i + 1] = '\0';
            return 0;
        }
    }
    TakeString[i] = '\0';
    return 0;
}

int SerClosUnit(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

// Both ports, whichever serial node is closed: the handles belong to the port
// numbers. A live device that refuses its old settings stays open, and the
// port after it is not touched. A device that has gone takes no settings and
// never will: it is closed all the same, the close goes on, and the result
// still tells that settings were not put back.
int SerClosNode(int32_t, int32_t) {
    int r = 0;
    for (int port = 0; port < platform::kSerialPortCount; ++port) {
        const SerialHandle handle = ComHandles[port];
        if (handle == 0) continue;
        if (!platform::SerialRestore(handle)) {
            if (!platform::SerialGone(handle)) return static_cast<int>(kSerClosNodeCode);
            r = static_cast<int>(kSerClosNodeCode);
        }
        platform::SerialClose(handle);
        ComHandles[port] = 0;
    }
    return r;
}

void ResetSerialFamily() {
    platform::ResetSerialPorts();
    for (SerialHandle& h : ComHandles) h = 0;
}

}  // namespace tavrin
