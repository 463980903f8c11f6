#include "drivers/vorq/vorq.h"

#include <cstdio>

#include "drivers/nican/nican_layer.h"
#include "drivers/nican/nican_status.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "engine/util/pause.h"
#include "platform/nican/nican.h"

namespace tavrin {

const BackEnd VorqBackEnd = {
    .Family = "VORQ",
    .InitNode = &VorqInitNode,
    .InitUnit = &VorqInitUnit,
    .SendData = &VorqSendData,
    .TakeData = &VorqTakeData,
    .Event = &VorqEvent,
    .ClosUnit = &VorqClosUnit,
    .ClosNode = &VorqClosNode,
};

namespace {

// Function codes of the node's CAN objects (UnitCanObj slot = code >> 7).
constexpr int32_t kDigitalInputs = 0x180;   // first transmit PDO, by remote request
constexpr int32_t kPort64Output = 0x200;    // receive PDO of channel 64
constexpr int32_t kAnalogueInputs = 0x280;  // second transmit PDO, one channel a frame
constexpr int32_t kPort65Output = 0x300;    // receive PDO of channel 65
constexpr int32_t kSdoAnswers = 0x580;      // SDO responses of the node

constexpr int32_t kFirstDigitalChan = 64;
constexpr int32_t kSecondDigitalChan = 65;

// CANopen commands.
constexpr int32_t kNmtResetCommunication = 0x82;
constexpr int32_t kNmtStart = 0x01;
constexpr int32_t kSdoDownloadOneByte = 0x2F;
constexpr int32_t kSdoDownloadTwoBytes = 0x2B;
constexpr int32_t kSdoUploadRequest = 0x40;
constexpr uint8_t kSdoAbort = 0x80;
constexpr uint8_t kSdoCommandMask = 0xE0;
constexpr uint8_t kSdoUploadAnswer = 0x40;
constexpr uint8_t kSdoDownloadAnswer = 0x60;
constexpr int32_t kSdoAnswerValueByte = 4;  // after command, index low, index high, sub-index

constexpr int32_t kNmtPauseMs = 1000;
constexpr int32_t kSdoPauseMs = 500;
constexpr int kSdoAnswerReads = 100;
constexpr int32_t kSdoAnswerPauseMs = 1;

constexpr uint32_t kOldDataCode = 9;  // the driver's warning: no new frame since the last read
constexpr int kFrameBytes = kFragPositions;
constexpr int32_t kAnalogueValueByte = 2;  // data[2] and data[3]: the value, low byte first

constexpr char kTakeDigitalLabel[] = "ncRead Hndl_180(PDO1) ";
constexpr char kTakeAnalogueLabel[] = "ncRead Oper_280(TX_PDO2)";
constexpr char kSdoAnswerLabel[] = "ncRead Hndl_580(SDO) ";

// The six entries of the node's set-up, in the order they are written and read back.
struct SetupEntry {
    int32_t Index;
    int32_t Sub;
    int32_t Command;  // the download's command byte
    ErrorCode Base;
};
constexpr SetupEntry kSetup[] = {
    {0x1801, 2, kSdoDownloadOneByte, kVorqSdoPdoBase},   // transmission type of the 2nd TPDO
    {0x1801, 5, kSdoDownloadTwoBytes, kVorqSdoPdoBase},  // its event timer
    {0x2100, 1, kSdoDownloadOneByte, VorqSdoBoxBase(1)},
    {0x2100, 2, kSdoDownloadOneByte, VorqSdoBoxBase(2)},  // rate code
    {0x2100, 3, kSdoDownloadOneByte, VorqSdoBoxBase(3)},  // input-range code
    {0x2100, 4, kSdoDownloadOneByte, VorqSdoBoxBase(4)},
};
constexpr int kSetupEntries = sizeof kSetup / sizeof kSetup[0];

bool IsCompanion(const UnitRec& unit) {
    return KeywordIs(unit.Prod, "vorqI") || KeywordIs(unit.Prod, "vorqO");
}

uint32_t ObjectOf(int32_t unit, int32_t code) {
    return UnitCanObj[unit][code >> 7];
}

// A failed NMT or SDO step: its driver status index merged into the step's base.
int StepFailure(int index, ErrorCode base) {
    return WithIndex(base, index & 0xFC);
}

// The unit record of an address, or the refusal ORed with `base`.
int FindUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un, ErrorCode base, int32_t* unit) {
    int32_t node = 0;
    int e = GetUnitIndex(hs, nd, pr, un, &node, unit);
    return e != 0 ? WithIndex(base, e) : 0;
}

// The channel's fragment and position, refusing also a place whose first byte
// lies outside the fragment's eight.
int FindChan(int32_t unit, int32_t ch, int32_t* frag, int32_t* pos) {
    if (int e = GetChanFragment(unit, ch, frag, pos)) return e;
    const UnitRec& rec = UnitTab[unit];
    if (*pos >= kFragPositions || *pos * rec.ChanBytes >= kFragPositions) return ErrFragmentMax;
    return 0;
}

// Zero the value bytes of every channel that has a place.
void ClearImage(int32_t unit) {
    UnitRec& rec = UnitTab[unit];
    for (int32_t c = 0; c < kChanCount; ++c) {
        int32_t frag = 0, pos = 0;
        if (GetChanFragment(unit, c, &frag, &pos) == 0) PutChanValue(rec, frag, pos, 0);
    }
}

// What the node answered to one SDO request of a set-up entry.
enum class SdoAnswerKind { None, Abort, Answer };
struct SdoAnswer {
    SdoAnswerKind Kind = SdoAnswerKind::None;
    int Entry = -1;         // the set-up entry an abort names
    uint8_t Value[2] = {};  // an upload answer's first value bytes
};

// The set-up entry among kSetup[first..last] whose index and sub-index an SDO
// answer of `length` bytes names, or -1. An answer must hold its command, index
// and sub-index: a node may leave off the bytes past those it carries, but a
// frame without them names nothing.
int EntryNamed(const uint8_t* data, int32_t length, int first, int last) {
    if (length < kSdoAnswerValueByte) return -1;
    for (int k = first; k <= last; ++k) {
        const SetupEntry& e = kSetup[k];
        if (data[1] == (e.Index & 0xFF) && data[2] == (e.Index >> 8) && data[3] == e.Sub) {
            return k;
        }
    }
    return -1;
}

// Reads the node's answer to the SDO request of set-up entry `entry`: up to 100
// reads 1 ms apart, until a new frame that is an abort naming one of the
// entries `abortsFrom` to `entry`, or the answer of the request's kind
// (`answer`: the upload or the download answer) for the entry, holding
// `valueBytes` value bytes.
SdoAnswer ReadSdoAnswer(int32_t unit, int entry, uint8_t answer, int32_t valueBytes,
                        int abortsFrom) {
    const uint32_t object = ObjectOf(unit, kSdoAnswers);
    const int32_t valueEnd = kSdoAnswerValueByte + valueBytes;
    for (int n = 0; n < kSdoAnswerReads; ++n) {
        uint8_t record[nican::kTimedDataBytes] = {};
        NIcanLastStatus = ncRead(object, sizeof record, record);
        std::snprintf(NIcanLastOp, sizeof NIcanLastOp, "%s", kSdoAnswerLabel);
        const uint8_t* data = record + 8;
        const int32_t length = NIcanLastStatus == 0 ? NIcanLastReadLength(object) : 0;
        const int named = EntryNamed(data, length, abortsFrom, entry);
        if (named >= 0 && data[0] == kSdoAbort) return SdoAnswer{SdoAnswerKind::Abort, named};
        if (named == entry && (data[0] & kSdoCommandMask) == answer && length >= valueEnd) {
            const uint8_t* value = data + kSdoAnswerValueByte;
            return SdoAnswer{SdoAnswerKind::Answer, entry, {value[0], value[1]}};
        }
        SleepMs(kSdoAnswerPauseMs);
    }
    return SdoAnswer{};
}

// Reset, objects, the six SDO writes and the start, each step followed by its
// pause. After each write's pause the node's answer is read. An abort that
// names a write of this start, the one waited for or an earlier one whose
// answer came late, fails the start as a write the driver refused does: with
// the refused write's code, nothing more sent, the node left unstarted. A node
// that does not answer is started all the same.
int StartNode(int32_t port, int32_t unit) {
    const UnitRec& rec = UnitTab[unit];
    const int32_t values[kSetupEntries] = {
        1, 0, 64, VorqRateCode(HostTab.TimeoutSec), VorqRangeCode(rec.FullScale), 1};
    if (int i = CanNMTserv(port, unit, kNmtResetCommunication); i > 0) {
        return StepFailure(i, kVorqNmtBase);
    }
    SleepMs(kNmtPauseMs);
    if (int r = OpenNIcanObject(port, unit); r > 0) return WithIndex(kVorqOpenObjectsBase, r);
    for (int k = 0; k < kSetupEntries; ++k) {
        const SetupEntry& e = kSetup[k];
        if (int i = CanSdoServ(port, unit, e.Command, e.Index, e.Sub, values[k]); i > 0) {
            return StepFailure(i, e.Base);
        }
        SleepMs(kSdoPauseMs);
        const SdoAnswer answer = ReadSdoAnswer(unit, k, kSdoDownloadAnswer, 0, 0);
        if (answer.Kind == SdoAnswerKind::Abort) return static_cast<int>(kSetup[answer.Entry].Base);
    }
    if (int i = CanNMTserv(port, unit, kNmtStart); i > 0) return StepFailure(i, kVorqNmtBase);
    SleepMs(kNmtPauseMs);
    return 0;
}

// Channels 64 and 65: the node's answer to a remote request on its first
// transmit PDO. Frame byte p (the channel's position) goes to the first byte of
// the channel's value; its other bytes stay as they are. An answer without
// byte p is no reading.
int TakeDigital(int32_t port, int32_t unit, int32_t frag, int32_t pos) {
    UnitRec& rec = UnitTab[unit];
    uint8_t data[kFrameBytes] = {};
    const int32_t identifier = static_cast<int32_t>(rec.Iden | kDigitalInputs);
    int i = NIcanObjReadSeq(port, identifier, ObjectOf(unit, kDigitalInputs), HostTab.ReadTimeout,
                            kTakeDigitalLabel, data, nullptr, pos + 1);
    if (i > 0) return static_cast<int>(kVorqDigitalReadFailed);
    rec.Fragm[frag][pos * rec.ChanBytes] = data[pos];
    return 0;
}

// Any other channel: one read of the last analogue frame the node sent. A new
// frame, a frame read before (the old-data warning) and any status the driver
// check counts as success are taken alike, but a record that has never held a
// frame (time stamp 0) fails as old data, and a frame without the value's
// bytes as too short. The frame names its channel c, which must lie inside the
// unit's image: c below 66 in a fragment below 18 of a unit with at least one
// channel a fragment; any other frame stores nothing.
int TakeAnalogue(int32_t unit) {
    UnitRec& rec = UnitTab[unit];
    uint8_t record[nican::kTimedDataBytes] = {};
    const uint32_t object = ObjectOf(unit, kAnalogueInputs);
    const uint32_t s = ncRead(object, sizeof record, record);
    if (s != 0 && (s & 0xFFFF) != kOldDataCode) {
        if (int i = NIcanStatusCheck(s, kTakeAnalogueLabel); i > 0) {
            return WithIndex(kVorqAnalogueReadBase, i);
        }
    }
    if (GetLe32(record) == 0 && GetLe32(record + 4) == 0) {
        return WithIndex(kVorqAnalogueReadBase,
                         NIcanStatusCheck(nican::kStatusOldData, kTakeAnalogueLabel));
    }
    const uint8_t* data = record + 8;
    const int32_t width = rec.ChanBytes == 2 ? 2 : 1;  // value bytes the frame carries
    if (NIcanLastReadLength(object) < kAnalogueValueByte + width) {
        return WithIndex(kVorqAnalogueReadBase, kIndexShortFrame);
    }
    const int32_t perFrag = rec.ChanBytes == 0 ? 0 : rec.FragBytes / rec.ChanBytes;
    const int32_t c = data[0];
    if (perFrag == 0 || c >= kChanCount || c / perFrag >= kFragCount) {
        return static_cast<int>(kVorqAnalogueReadBase);
    }
    const int32_t frag = c / perFrag, pos = c % perFrag;
    const int32_t at = pos * rec.ChanBytes;
    if (pos >= kFragPositions || at + width > kFrameBytes) {
        return static_cast<int>(kVorqAnalogueReadBase);
    }
    rec.Csts[frag][pos] &= ~kClassMask;
    rec.Fragm[frag][at] = data[kAnalogueValueByte];
    if (width == 2) rec.Fragm[frag][at + 1] = data[kAnalogueValueByte + 1];
    return DeliveredChannelResult(c);
}

}  // namespace

int32_t VorqRateCode(int32_t timeoutSec) {
    if (timeoutSec < 3) return 4;
    if (timeoutSec < 6) return 2;
    if (timeoutSec < 12) return 1;
    return 0;
}

int32_t VorqRangeCode(int32_t fullScale) {
    switch (fullScale) {
        case 25:
            return 2;
        case 55:
            return 1;
        case 100:
            return 0;
        case 1000:
            return 3;
        case 2500:
            return 5;
        default:  // 5000 and any other value
            return 4;
    }
}

int VorqInitNode(int32_t hs, int32_t nd, int32_t pr) {
    return OpenCanPort(hs, nd, pr, kVorqInitNodeBase);
}

int VorqInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t unit = 0;
    if (int e = FindUnit(hs, nd, pr, un, kAddrBaseInitUnit, &unit)) return e;
    ClearImage(unit);
    const UnitRec& rec = UnitTab[unit];
    if (HostSimulates() || IsCompanion(rec) || StateOf(rec.Usts) != kStateConfigured ||
        (SystemFlags & FlagVorqStart) == 0) {
        return 0;
    }
    return StartNode(PortIndexOf(hs, nd, pr), unit);
}

int VorqSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0;
    if (int e = FindUnit(hs, nd, pr, un, kAddrBaseSendData, &unit)) return e;
    if (ch != kFirstDigitalChan && ch != kSecondDigitalChan) {
        return static_cast<int>(kAddrBaseSendData);
    }
    int32_t frag = 0, pos = 0;
    if (int e = GetChanFragment(unit, ch, &frag, &pos)) return WithIndex(kAddrBaseSendData, e);
    const uint8_t* bytes = UnitTab[unit].Fragm[frag];
    uint8_t data[kFrameBytes] = {};
    uint32_t object = 0;
    const char* label = nullptr;
    if (ch == kFirstDigitalChan) {
        data[0] = bytes[0];
        data[1] = bytes[1];
        object = ObjectOf(unit, kPort64Output);
        label = "ncWrite Oper_200 ";
    } else {
        data[0] = static_cast<uint8_t>(bytes[3] >> 4);
        data[1] = bytes[2];
        data[2] = static_cast<uint8_t>(bytes[3] & 0x0F);
        object = ObjectOf(unit, kPort65Output);
        label = "ncWrite Oper_300 ";
    }
    int i = NIcanObjWriteSeq(object, data, HostTab.WriteTimeout, label);
    return i > 0 ? WithIndex(kVorqWriteBase, i) : i;
}

int VorqTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t unit = 0, frag = 0, pos = 0;
    if (int e = FindUnit(hs, nd, pr, un, kAddrBaseTakeData, &unit)) return e;
    if (int e = FindChan(unit, ch, &frag, &pos)) return WithIndex(kAddrBaseTakeData, e);
    if (ch == kFirstDigitalChan || ch == kSecondDigitalChan) {
        return TakeDigital(PortIndexOf(hs, nd, pr), unit, frag, pos);
    }
    return TakeAnalogue(unit);
}

int VorqEvent(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return kVorqEventResult;
}

int VorqClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t unit = 0;
    if (int e = FindUnit(hs, nd, pr, un, kAddrBaseClosUnit, &unit)) return e;
    if (IsCompanion(UnitTab[unit])) return 0;
    if (int r = NIcanObjClose(unit); r > 0) return WithIndex(kVorqObjCloseBase, r);
    // Without the port's interface there is no bus to reach the node on.
    const int32_t port = PortIndexOf(hs, nd, pr);
    if (!NInetIntfOpen(port)) return 0;
    int i = CanNMTserv(port, unit, kNmtResetCommunication);
    return i > 0 ? StepFailure(i, kVorqCloseNmtBase) : i;
}

int VorqClosNode(int32_t hs, int32_t nd) {
    return CloseCanPorts(hs, nd, kVorqNetCloseBase);
}

int VorqAdcSetupRd(int32_t hs, int32_t nd, int32_t pr, int32_t un, VorqSetup* setup) {
    VorqSetup unused;
    VorqSetup& values = setup != nullptr ? *setup : unused;
    int32_t* outs[kSetupEntries] = {&values.TransmissionType, &values.EventTimer, &values.Sub1,
                                    &values.RateCode,         &values.RangeCode,  &values.Sub4};
    for (int32_t* out : outs) *out = kVorqNoReading;

    int32_t unit = 0;
    if (int e = FindUnit(hs, nd, pr, un, kAddrBaseInitUnit, &unit)) return e;
    const UnitRec& rec = UnitTab[unit];
    if (HostSimulates() || IsCompanion(rec) || (SystemFlags & FlagVorqStart) == 0) return 0;
    const int32_t port = PortIndexOf(hs, nd, pr);
    const bool openedHere = StateOf(rec.Usts) < kStateReady;
    if (openedHere) {
        if (int r = OpenNIcanObject(port, unit); r > 0) return WithIndex(kVorqOpenObjectsBase, r);
    }
    int result = 0;
    for (int k = 0; k < kSetupEntries; ++k) {
        const SetupEntry& e = kSetup[k];
        result = CanSdoServ(port, unit, kSdoUploadRequest, e.Index, e.Sub, 0);
        if (result > 0) return StepFailure(result, e.Base);
        const bool wholeWord = e.Command == kSdoDownloadTwoBytes;
        const SdoAnswer answer = ReadSdoAnswer(unit, k, kSdoUploadAnswer, wholeWord ? 2 : 1, k);
        if (answer.Kind == SdoAnswerKind::Answer) {
            const uint8_t* value = answer.Value;
            *outs[k] = wholeWord ? (value[0] + 256 * value[1]) / 1024 : value[0];
        }
        SleepMs(kSdoPauseMs);
    }
    return openedHere ? NIcanObjClose(unit) : result;
}

}  // namespace tavrin
