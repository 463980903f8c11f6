#include "drivers/trunvalex/trunvalex.h"

#include <cstdint>

#include "drivers/nican/nican_layer.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"

namespace tavrin {

const BackEnd TrunvalexBackEnd = {
    .Family = "Trunvalex",
    .InitNode = &TrunvalexInitNode,
    .InitUnit = &TrunvalexInitUnit,
    .SendData = &TrunvalexSendData,
    .TakeData = &TrunvalexTakeData,
    .Event = &TrunvalexEvent,
    .ClosUnit = &TrunvalexClosUnit,
    .ClosNode = &TrunvalexClosNode,
};

namespace {

constexpr int32_t kStartPauseMs = 10;  // after each start request of an "XIO-A"
constexpr int kDigitalBytes = 3;       // "XIO-D" inputs and outputs: bytes 0-2
constexpr int kAnalogueWords = 4;      // "XIO-A": four 16-bit words a frame
constexpr int kOutputBytes = 4;        // "XIO-A" output fragments: bytes 0-3 go out

enum class Module { Analogue, Digital, Other };

Module ModuleOf(const UnitRec& unit) {
    if (KeywordIs(unit.Prod, "XIO-A")) return Module::Analogue;
    if (KeywordIs(unit.Prod, "XIO-D")) return Module::Digital;
    return Module::Other;
}

// The CAN object (function code) a fragment is exchanged through; 0 when the
// fragment has none in that direction.
int32_t OutputObjectOf(Module module, int32_t frag) {
    if (module == Module::Analogue && frag == 2) return 0x200;
    if (module == Module::Analogue && frag == 3) return 0x300;
    if (module == Module::Digital && frag == 1) return 0x200;
    return 0;
}
int32_t InputObjectOf(Module module, int32_t frag) {
    if (frag == 0 && module != Module::Other) return 0x180;
    if (frag == 1 && module == Module::Analogue) return 0x280;
    return 0;
}

uint32_t ObjectHandle(int32_t unit, int32_t code) {
    return UnitCanObj[unit][code >> 7];
}

// An output channel primed at unit start: write-mode bits and state bit 2 set.
bool PrimedAtStart(uint32_t csts) {
    return (csts & kWriteModeMask) != 0 && (csts & kStateConfigured) != 0;
}

// Sends the output channels of fragments 2 and 3 that are configured for
// writing, each once (a fragment goes out once for each such channel); the
// first failure's driver status index, or 0.
int PrimeOutputs(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t unit) {
    int first = 0;
    for (int32_t ch = 0; ch < kChanCount; ++ch) {
        int32_t frag = 0, pos = 0;
        if (GetChanFragment(unit, ch, &frag, &pos) != 0) continue;
        if ((frag != 2 && frag != 3) || !PrimedAtStart(UnitTab[unit].Csts[frag][pos])) continue;
        const int r = TrunvalexSendData(hs, nd, pr, un, ch);
        if (r > 0 && first == 0) first = r;
    }
    return first;
}

}  // namespace

// The node operations are the port steps every CAN family shares (the CAN layer's).
int TrunvalexInitNode(int32_t hs, int32_t nd, int32_t pr) {
    return OpenCanPort(hs, nd, pr, kTrunvalexInitNodeBase);
}

int TrunvalexInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    BackEndPlace place;
    if (int e = ResolveBackEndUnit(hs, nd, pr, un, kAddrBaseInitUnit, &place)) return e;
    const UnitRec& unit = UnitTab[place.Unit];
    if (HostSimulates() || StateOf(unit.Usts) != kStateConfigured ||
        (SystemFlags & FlagTrunvalexStart) == 0) {
        return 0;
    }
    const int32_t portIndex = PortIndexOf(hs, nd, pr);
    if (int r = OpenNIcanObject(portIndex, place.Unit); r > 0) {
        return WithIndex(kTrunvalexObjectsBase, r);
    }
    if (int r = CanNMTserv(portIndex, place.Unit, 1); r > 0) {
        return WithIndex(kTrunvalexNmtBase, r);
    }
    if (ModuleOf(unit) != Module::Analogue) return 0;

    // The start requests make the module send both input PDOs once; their
    // answers are not waited for and their results not checked.
    const auto iden = static_cast<int32_t>(unit.Iden);
    CanRemoteRequest(portIndex, iden + 0x180, 0);
    platform::SleepMs(kStartPauseMs);
    CanRemoteRequest(portIndex, iden + 0x280, 0);
    platform::SleepMs(kStartPauseMs);
    if (int r = PrimeOutputs(hs, nd, pr, un, place.Unit)) {
        return WithIndex(kTrunvalexPrimeBase, r & 0xFC);
    }
    return 0;
}

int TrunvalexSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseSendData, &place)) return e;
    const UnitRec& unit = UnitTab[place.Unit];
    const Module module = ModuleOf(unit);
    const int32_t code = OutputObjectOf(module, place.Frag);
    if (code == 0) return static_cast<int>(kAddrBaseSendData);

    const uint8_t* bytes = unit.Fragm[place.Frag];
    uint8_t data[8] = {};
    if (module == Module::Analogue) {
        // Each byte goes out as the 16-bit word b x 16, little-endian.
        for (int k = 0; k < kOutputBytes; ++k) {
            PutLe16(data + 2 * k, static_cast<uint16_t>(bytes[k] << 4));
        }
    } else {
        for (int k = 0; k < kDigitalBytes; ++k) data[k] = bytes[k];
    }
    const char* label = code == 0x200 ? "ncWrite Oper_200 " : "ncWrite Oper_300 ";
    const int r =
        NIcanObjWriteSeq(ObjectHandle(place.Unit, code), data, HostTab.WriteTimeout, label);
    return r > 0 ? WithIndex(kTrunvalexWriteBase, r) : 0;
}

int TrunvalexTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseTakeData, &place)) return e;
    UnitRec& unit = UnitTab[place.Unit];
    const Module module = ModuleOf(unit);
    const int32_t code = InputObjectOf(module, place.Frag);
    if (code == 0) return static_cast<int>(kAddrBaseTakeData);

    const char* label = code == 0x180 ? "ncRead Hndl_180(PDO1) " : "ncRead Oper_280(TX_PDO2) ";
    uint8_t data[8] = {};
    // A frame without every byte the module's fragment takes is no reading.
    const int32_t taken = module == Module::Analogue ? 2 * kAnalogueWords : kDigitalBytes;
    const int r = NIcanObjReadSeq(PortIndexOf(hs, nd, pr), static_cast<int32_t>(unit.Iden) | code,
                                  ObjectHandle(place.Unit, code), HostTab.ReadTimeout, label, data,
                                  nullptr, taken);
    if (r != 0) return WithIndex(kTrunvalexReadBase, r);

    // The whole fragment is refreshed, whichever of its channels was asked for.
    uint8_t* image = unit.Fragm[place.Frag];
    if (module == Module::Analogue) {
        // Each word's upper 12 bits are the reading.
        for (int k = 0; k < kAnalogueWords; ++k) {
            PutLe16(image + 2 * k, static_cast<uint16_t>(GetLe16(data + 2 * k) >> 4));
        }
    } else {
        for (int k = 0; k < kDigitalBytes; ++k) image[k] = data[k];
    }
    return 0;
}

int TrunvalexEvent(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    BackEndPlace place;
    if (int e = ResolveBackEndChan(hs, nd, pr, un, ch, kAddrBaseEvent, &place)) return e;
    return static_cast<int>(kTrunvalexEventCode);
}

int TrunvalexClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    BackEndPlace place;
    if (int e = ResolveBackEndUnit(hs, nd, pr, un, kAddrBaseClosUnit, &place)) return e;
    const int r = NIcanObjClose(place.Unit);
    return r > 0 ? WithIndex(kTrunvalexObjCloseBase, r) : 0;
}

int TrunvalexClosNode(int32_t hs, int32_t nd) {
    return CloseCanPorts(hs, nd, kTrunvalexNetCloseBase);
}

}  // namespace tavrin
