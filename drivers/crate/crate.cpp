#include "drivers/crate/crate.h"

#include <cstdio>
#include <cstring>

#include "drivers/nican/nican_layer.h"
#include "drivers/nican/nican_status.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"

namespace tavrin {

const BackEnd CrateBackEnd = {
    .Family = "Crate",
    .InitNode = &CrateInitNode,
    .InitUnit = &CrateInitUnit,
    .SendStat = &CrateSendStat,
    .TakeStat = &CrateTakeStat,
    .TakeData = &CrateTakeData,
    .ClosUnit = &CrateClosUnit,
    .ClosNode = &CrateClosNode,
};

namespace {

constexpr int32_t kDataFragments = 6;     // data fragments 0-5, functions 2-7
constexpr int32_t kStatusFragments = 16;  // status fragments 0 and 2-15
constexpr int kStatusWords = 4;           // one status answer: positions 0-3

uint32_t ObjectHandle(int32_t unit, int32_t code) {
    return UnitCanObj[unit][code >> 7];
}

// How the status words of a fragment are asked for: a configuration request
// of one byte on the port's interface, answered on another identifier.
struct StatusRequest {
    int32_t RequestCode;  // identifier RequestCode + A
    int32_t AnswerCode;   // the object the answer arrives on
    uint8_t Byte;         // data[0] of the request
    const char* WriteLabel;
    const char* ReadLabel;
};

bool StatusRequestOf(int32_t frag, StatusRequest* request) {
    if (frag >= 2 && frag <= 11) {
        *request = {0x500, 0x480, static_cast<uint8_t>(frag + 0x7E), "Writing, IDucfg Requ ",
                    "ncRead Oper_480 "};
        return true;
    }
    if (frag >= 12 && frag < kStatusFragments) {
        *request = {0x600, 0x580, static_cast<uint8_t>(frag + 0x74), "Writing, IDcfg Requ ",
                    "ncRead Oper_580 "};
        return true;
    }
    return false;
}

// Reads the status answer of fragment `frag` into `data`; the driver status
// index. Like a data answer, it is taken whole: a shorter frame is no reading.
int ReadStatusAnswer(int32_t portIndex, int32_t unit, int32_t frag, uint8_t data[8]) {
    const uint32_t iden = UnitTab[unit].Iden;
    if (frag == 0) {
        return NIcanObjReadSeq(portIndex, static_cast<int32_t>(iden), ObjectHandle(unit, 0x000),
                               HostTab.ReadTimeout, "ncRead Oper_000 ", data, &NIcanLastStatus);
    }
    StatusRequest request;
    if (!StatusRequestOf(frag, &request)) return 0;
    NIcanFrame frame;
    frame.Identifier = static_cast<uint32_t>(request.RequestCode) + iden;
    frame.Length = 1;
    frame.Data[0] = request.Byte;
    NIcanLastStatus = WriteNIcanFrame(PortTab[portIndex].Handle, frame);
    if (int i = NIcanStatusCheck(NIcanLastStatus, request.WriteLabel)) return i;
    return NIcanObjWaitRead(ObjectHandle(unit, request.AnswerCode), HostTab.ReadTimeout,
                            request.ReadLabel, data, &NIcanLastStatus);
}

}  // namespace

// The node operations are the port steps every CAN family shares (the CAN layer's).
int CrateInitNode(int32_t hs, int32_t nd, int32_t pr) {
    return OpenCanPort(hs, nd, pr, kCrateInitNodeBase);
}

int CrateInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    BackEndPlace place;
    if (int e = ResolveBackEndUnit(hs, nd, pr, un, kAddrBaseInitUnit, &place)) return e;
    if (HostSimulates() || StateOf(UnitTab[place.Unit].Usts) != kStateConfigured ||
        (SystemFlags & FlagCrateStart) == 0) {
        return 0;
    }
    const int r = OpenNIcanObject(PortIndexOf(hs, nd, pr), place.Unit);
    return r > 0 ? WithIndex(kCrateObjectsBase, r) : 0;
}

int CrateSendStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseSendData, &place)) return e;
    if (ch != kCrateCommandChan) return static_cast<int>(kCrateNotCommandChan);
    // The calling operation has put the status value into bits 16-31.
    const uint32_t csts = UnitTab[place.Unit].Csts[place.Frag][place.Pos];
    uint8_t data[8] = {};
    PutLe16(data, static_cast<uint16_t>(csts >> 16));
    const int i = NIcanObjWriteSeq(ObjectHandle(place.Unit, 0x080), data, HostTab.WriteTimeout,
                                   "ncWrite Oper_080 ");
    return i > 0 ? WithIndex(kCrateWriteBase, i) : 0;
}

int CrateTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseTakeData, &place)) return e;
    // Fragments past the crate's six data fragments have no function to ask.
    if (place.Frag >= kDataFragments) return static_cast<int>(kAddrBaseTakeData);
    UnitRec& unit = UnitTab[place.Unit];
    const int32_t code = (place.Frag + 2) * 0x80;
    char label[24];
    std::snprintf(label, sizeof label, "ncRead Oper_%03x ", static_cast<unsigned>(code));
    uint8_t data[8] = {};
    const int i = NIcanObjReadSeq(PortIndexOf(hs, nd, pr), static_cast<int32_t>(unit.Iden) | code,
                                  ObjectHandle(place.Unit, code), HostTab.ReadTimeout, label, data,
                                  &NIcanLastStatus);
    if (i != 0) return WithIndex(kCrateReadBase, i);
    // The whole fragment is refreshed, whichever of its channels was asked for.
    std::memcpy(unit.Fragm[place.Frag], data, sizeof data);
    return 0;
}

int CrateTakeStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseTakeData, &place)) return e;
    // Fragment 1 carries no status words, nor do fragments past the sixteenth.
    if (place.Frag == 1 || place.Frag >= kStatusFragments) {
        return static_cast<int>(kCrateReadBase);
    }
    uint8_t data[8] = {};
    if (int i = ReadStatusAnswer(PortIndexOf(hs, nd, pr), place.Unit, place.Frag, data)) {
        return WithIndex(kCrateReadBase, i);
    }
    // Device status bits accumulate: a set bit stays set until the word is rewritten.
    uint32_t* words = UnitTab[place.Unit].Csts[place.Frag];
    for (int k = 0; k < kStatusWords; ++k) {
        words[k] |= static_cast<uint32_t>(GetLe16(data + 2 * k)) << 16;
    }
    return 0;
}

int CrateClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    BackEndPlace place;
    if (int e = ResolveBackEndUnit(hs, nd, pr, un, kAddrBaseClosUnit, &place)) return e;
    const int r = NIcanObjClose(place.Unit);
    return r > 0 ? WithIndex(kCrateObjCloseBase, r) : 0;
}

int CrateClosNode(int32_t hs, int32_t nd) {
    return CloseCanPorts(hs, nd, kCrateNetCloseBase);
}

}  // namespace tavrin
