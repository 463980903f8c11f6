/*
 * Keeps the NI-CAN handles the drivers open in three places: the per-unit object slots of
 * UnitCanObj, the port records of PortTab, and the Held table, which remembers each handle opened
 * through OpenHeld together with its name. Opening runs MakeWayFor, then ncConfig, then OpenHeld,
 * so the slot or port is cleared and a free Held entry exists before the driver opens the name
 * again. When a close is refused at ReleaseNIcanLayer, the entry is marked Kept and the reference
 * is dropped; the next open of that name, or the next release, closes it. Frame writes pass
 * through NIcanWrite, which counts them, and the read and write sequences leave the driver's last
 * status in NIcanLastStatus.
 */
#include "drivers/nican/nican_layer.h"

#include <cstdio>
#include <cstring>

#include "drivers/backend.h"
#include "drivers/nican/nican_status.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "platform/nican/nican.h"

namespace tavrin {

// Indexed [unit][code >> 7]: code 0x180 lands in slot 3 and 0x580 in slot 11; 0 means no object.
uint32_t UnitCanObj[kUnitCount][kCanObjSlots];
// Interface handles used by SendOpenFrame and the legacy layer, indexed by their port number;
// SendSyncFrame fills one from PortTab before it sends.
uint32_t GlobalObj[kGlobalObjCount];
uint32_t NIcanLastStatus;
// Label of the last close or write sequence, copied by SetLastOp and cut to the buffer's size.
char NIcanLastOp[kNIcanLastOpBytes];
// Counts every ncWrite made through NIcanWrite, refused ones included; only ResetNIcanLayer sets
// it back to 0.
uint64_t NIcanWritesMade;

namespace {

// One byte more than the port name field, so a name that fills the field still gets its
// terminator.
constexpr size_t kPortNameBytes = sizeof PortTab[0].Name + 1;
constexpr size_t kObjectNameBytes = kPortNameBytes + 16;  // "::STD" and the identifier

// One interface or CAN object the layer opened and has not closed. Kept: its
// close was refused at a release, so no slot or port record refers to it.
struct HeldObject {
    uint32_t Handle;  // 0: a free entry
    bool Kept;
    char Name[kObjectNameBytes];
};
// HeldOf(0) searches this table for a free entry, so when the table is full MakeWayFor answers
// kIndexHeldFull.
HeldObject Held[kHeldObjectMax];

}  // namespace

// Forgets every handle without a driver call; objects still open in the driver can no longer be
// reached from here.
void ResetNIcanLayer() {
    NIcanWritesMade = 0;
    std::memset(UnitCanObj, 0, sizeof UnitCanObj);
    std::memset(GlobalObj, 0, sizeof GlobalObj);
    std::memset(Held, 0, sizeof Held);
    NIcanLastStatus = 0;
    std::memset(NIcanLastOp, 0, sizeof NIcanLastOp);
}

namespace {

constexpr uint32_t kReadWaitStates = 0x11;  // waited for before a read
constexpr uint32_t kWaitWriteAtOnce = 5;    // wait answers that steer the write sequence
constexpr uint32_t kWaitPollPending = 6;
constexpr uint32_t kObjectCodeMax = 0x780;

bool ValidPortIndex(int32_t portIndex) {
    return portIndex >= 0 && portIndex < kPortCount;
}
bool ValidUnit(int32_t unit) {
    return unit >= 0 && unit < kUnitCount;
}

void SetLastOp(const char* label) {
    std::snprintf(NIcanLastOp, sizeof NIcanLastOp, "%s", label);
}

// The port's interface name, which need not be zero-terminated when it fills the field.
void PortName(int32_t portIndex, char* out, size_t size) {
    const char* name = PortTab[portIndex].Name;
    // %.*s bounded by strnlen stops at the field's end, so a field holding exactly CAN0 with no
    // terminator still gives "CAN0".
    std::snprintf(out, size, "%.*s", static_cast<int>(strnlen(name, sizeof PortTab[0].Name)), name);
}

int WriteOnPort(int32_t portIndex, const NIcanFrame& frame, const char* label) {
    return NIcanStatusCheck(WriteNIcanFrame(PortTab[portIndex].Handle, frame), label);
}

// Channel status word tests of the object-set table.
enum class CstsTest : uint8_t { Read, Write14, Write34 };

// For Read, the word 0x45 gives 0x45 & 0xCC = 0x44 and passes, and 0x46 also passes because bits
// 0-1 are masked out; 0x4C stays 0x4C and fails. A word of 0x34 fails Write14, so a word passes at
// most one of the two write tests.
bool Passes(uint32_t word, CstsTest test) {
    switch (test) {
        case CstsTest::Read:
            return (word & 0xCC) == 0x44;  // configured, periodic read
        case CstsTest::Write14:
            return (word & 0x3C) == 0x14;  // configured, write mode 0x10
        case CstsTest::Write34:
            return (word & 0x3C) == 0x34;  // configured, write mode 0x30
    }
    return false;
}

// Fragment and position of the Csts word that gates the row, the test that word must pass, the
// kind handed to NIcanObjAttrList, and the identifier codes opened for the row, of which only the
// first CodeCount are used.
struct ObjectRow {
    uint8_t Frag, Pos;
    CstsTest Test;
    int32_t Kind;
    uint8_t CodeCount;
    uint16_t Codes[10];
};

struct ObjectBlock {
    const char* Manf;
    const char* Prod;
    uint8_t RowCount;
    ObjectRow Rows[5];
};

// The CAN objects of each unit type. A failing test skips its row, except in a
// block's last row, where it ends the opening with 121.
constexpr ObjectBlock kObjectBlocks[] = {
    {"Trunvalex",
     "XIO-A",
     4,
     {{0, 0, CstsTest::Read, kObjKindReadBoth, 1, {0x180}},
      {1, 0, CstsTest::Read, kObjKindReadBoth, 1, {0x280}},
      {0, 0, CstsTest::Write34, kObjKindWriteBoth, 1, {0x200}},
      {1, 0, CstsTest::Write34, kObjKindWriteBoth, 1, {0x300}}}},
    {"Trunvalex",
     "XIO-D",
     2,
     {{0, 0, CstsTest::Read, kObjKindReadPeriodic, 1, {0x180}},
      {1, 0, CstsTest::Write14, kObjKindWrite, 1, {0x200}}}},
    {"KAVRA",
     "VORQ",
     5,
     {{16, 0, CstsTest::Read, kObjKindReadPeriodic, 1, {0x180}},
      {16, 0, CstsTest::Write14, kObjKindWrite, 1, {0x200}},
      {16, 1, CstsTest::Write14, kObjKindWrite, 1, {0x300}},
      {0, 0, CstsTest::Read, kObjKindReadPeriodic, 1, {0x280}},
      {0, 0, CstsTest::Write14, kObjKindWrite, 1, {0x580}}}},
    {"Wiener",
     "Crate",
     2,
     {{0,
       0,
       CstsTest::Read,
       kObjKindReadPeriodic,
       10,
       {0x000, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x400, 0x480, 0x580}},
      {1, 0, CstsTest::Write14, kObjKindWrite, 1, {0x080}}}},
};

// Returns the first block whose manufacturer and product keywords both match the unit; null makes
// OpenNIcanObject answer kIndexNoObjectSet.
const ObjectBlock* BlockOf(const UnitRec& unit) {
    for (const auto& block : kObjectBlocks) {
        if (KeywordIs(unit.Manf, block.Manf) && KeywordIs(unit.Prod, block.Prod)) return &block;
    }
    return nullptr;
}

constexpr char kCloseIntfLabel[] = "ncCloseObject GlobalObj";

// The entry of a held handle; HeldOf(0) is a free entry (null when none is).
HeldObject* HeldOf(uint32_t handle) {
    // A handle of 0 matches a free entry, which is how free entries are found.
    for (HeldObject& held : Held) {
        if (held.Handle == handle) return &held;
    }
    return nullptr;
}

// Closes a held object; once it is closed its entry is free.
int CloseEntry(HeldObject& held, const char* label) {
    // On a refused close the entry is left as it was, its handle and Kept flag included.
    if (int r = NIcanStatusCheck(ncCloseObject(held.Handle), label)) return r;
    held = HeldObject{};
    return 0;
}

// Closes what a slot or port record refers to, and clears the reference once
// it is closed. Nothing there (0) answers 0 without a driver call.
int CloseRef(uint32_t& ref, const char* label) {
    if (ref == 0) return 0;
    HeldObject* held = HeldOf(ref);
    // A handle found in Held frees its entry once it is closed; a handle not in Held is closed
    // directly.
    const int r =
        held != nullptr ? CloseEntry(*held, label) : NIcanStatusCheck(ncCloseObject(ref), label);
    // On a refusal the reference is kept, so the slot or port still points at the object and a
    // later close can try again.
    if (r == 0) ref = 0;
    return r;
}

// What comes before the configuration of `name` for `ref`: the object `ref`
// still refers to, and those of that name refused at a release, are closed
// (the first refusal is the result), and an entry must be free for the open.
int MakeWayFor(const char* name, uint32_t& ref, const char* label) {
    // If the current object cannot be closed, the call stops here before any Kept entry is
    // touched.
    if (int r = CloseRef(ref, label)) return r;
    for (HeldObject& held : Held) {
        // Only kept entries with the same name are closed, for example a "CAN0::STD389" whose
        // close was refused at an earlier release.
        if (held.Handle == 0 || !held.Kept || std::strcmp(held.Name, name) != 0) continue;
        if (int r = CloseEntry(held, label)) return r;
    }
    // Checked last because the closes above may have freed an entry.
    return HeldOf(0) != nullptr ? 0 : kIndexHeldFull;
}

// ncOpenObject of `name` (after MakeWayFor): on success the handle is held
// and goes to `ref`. The driver's status.
uint32_t OpenHeld(const char* name, uint32_t& ref) {
    uint32_t handle = 0;
    const uint32_t status = ncOpenObject(name, &handle);
    // A failed open leaves ref unchanged, and MakeWayFor has already cleared it to 0.
    if (status != nican::kStatusSuccess || handle == 0) return status;
    ref = handle;
    // When no entry is free, the handle still goes to ref but is not held, so a later CloseRef
    // closes it directly.
    if (HeldObject* entry = HeldOf(0)) {
        entry->Handle = handle;
        std::snprintf(entry->Name, sizeof entry->Name, "%s", name);
    }
    return status;
}

// The release's close of what a slot or port record refers to. The reference
// is cleared either way; an object whose close is refused stays held, kept.
void ReleaseRef(uint32_t& ref, const char* label) {
    const uint32_t handle = ref;
    // A successful close needs nothing more, because CloseRef has already cleared ref and freed
    // the entry.
    if (CloseRef(ref, label) == 0) return;
    // Kept lets the next MakeWayFor of the same name, or the next release, try the close again.
    if (HeldObject* held = HeldOf(handle)) held->Kept = true;
    ref = 0;
}

// Closes the object of one slot; the slot is zeroed once it is closed.
int CloseSlot(int32_t unit, int slot, const char* label) {
    if (UnitCanObj[unit][slot] == 0) return 0;
    // The label is routed through NIcanLastOp, so the last operation is recorded even when the
    // close succeeds.
    SetLastOp(label);
    return CloseRef(UnitCanObj[unit][slot], NIcanLastOp);
}

// Polls the writes still pending every 30 ms, for at most the time-out (at least once).
void WaitForPendingWrites(uint32_t object, uint32_t timeoutMs) {
    // With 30 ms pauses and a 100 ms time-out, the reads happen at 0, 30, 60 and 90 ms, and the
    // loop then stops because 90 + 30 > 100. A time-out under 30 still gets one pause, since
    // waited is 0 on the first round.
    uint32_t waited = 0;
    for (;;) {
        uint32_t pending = 0;  // stays 0 when the read fails
        ncGetAttribute(object, nican::kAttrWritesPending, sizeof pending, &pending);
        if (pending == 0) return;
        if (waited > 0 && waited + kWritePollPauseMs > timeoutMs) return;
        platform::SleepMs(kWritePollPauseMs);
        waited += kWritePollPauseMs;
    }
}

}  // namespace

// Builds the record ncWrite takes: the identifier little-endian in bytes 0-3, the remote flag, the
// length, all eight data bytes whatever the length, then two zero bytes. Identifier 0x185, for
// example, starts the record with 85 01 00 00.
void PackNIcanFrame(const NIcanFrame& frame, uint8_t out[kNIcanFrameBytes]) {
    PutLe32(out, frame.Identifier);
    out[4] = frame.Remote;
    out[5] = frame.Length;
    std::memcpy(out + 6, frame.Data, 8);
    out[14] = 0;
    out[15] = 0;
}

namespace {
// The one place the layer calls ncWrite, so that every write is counted.
uint32_t NIcanWrite(uint32_t handle, uint32_t size, const void* data) {
    // The count goes up before the call, so a write the driver refuses is counted too.
    ++NIcanWritesMade;
    return ncWrite(handle, size, data);
}
}  // namespace

uint32_t WriteNIcanFrame(uint32_t handle, const NIcanFrame& frame) {
    uint8_t record[kNIcanFrameBytes];
    PackNIcanFrame(frame, record);
    return NIcanWrite(handle, sizeof record, record);
}

// Copies the first Count attributes of the kind's row and returns that count. kObjKindReadBoth
// with period 100 and length 8, for example, gives 7 values: 2, 1, 100, 8, 0, 0, 0. A kind with no
// row returns 0 and leaves both arrays untouched.
int NIcanObjAttrList(int32_t kind, int32_t period, int32_t length, uint32_t* ids,
                     uint32_t* values) {
    // Per kind: the two mode values, whether the period is used, whether the
    // length is the receive length (else the transmit length), and the count.
    struct Row {
        int32_t Kind;
        uint32_t Mode, RemoteMode;
        bool UsesPeriod, Receives;
        int Count;
        uint32_t ReadQueue;
    };
    static constexpr Row kRows[] = {
        {kObjKindWrite, 1, 2, false, false, 5, 0},
        {kObjKindWritePeriodic, 3, 2, true, false, 5, 0},
        {kObjKindWriteBoth, 1, 1, true, false, 5, 0},
        {kObjKindReadPeriodic, 2, 2, true, true, 5, 0},
        {kObjKindReadEvent, 1, 2, true, true, 7, 132},
        {kObjKindReadBoth, 2, 1, true, true, 7, 0},
    };
    for (const Row& row : kRows) {
        if (row.Kind != kind) continue;
        uint32_t len = static_cast<uint32_t>(length);
        const uint32_t rowIds[kObjAttrMax] = {
            nican::kAttrObjMode,           nican::kAttrObjRemoteMode,
            nican::kAttrObjPeriod,         nican::kAttrObjReceiveLength,
            nican::kAttrObjTransmitLength, nican::kAttrReadQueueLength,
            nican::kAttrWriteQueueLength};
        const uint32_t rowValues[kObjAttrMax] = {row.Mode,
                                                 row.RemoteMode,
                                                 row.UsesPeriod ? static_cast<uint32_t>(period) : 0,
                                                 row.Receives ? len : 0,
                                                 row.Receives ? 0 : len,
                                                 row.ReadQueue,
                                                 0};
        // Count is 5 or 7, so the five-attribute kinds leave out the read and write queue lengths.
        std::memcpy(ids, rowIds, sizeof(uint32_t) * row.Count);
        std::memcpy(values, rowValues, sizeof(uint32_t) * row.Count);
        return row.Count;
    }
    return 0;
}

int OpenNIcanOperObj(int32_t code, int32_t kind, int32_t portIndex, int32_t unit) {
    // Only multiples of 0x80 from 0 to 0x780 pass, so slot = code >> 7 stays within 0-15.
    if (!ValidPortIndex(portIndex) || !ValidUnit(unit) || code < 0 ||
        code > static_cast<int32_t>(kObjectCodeMax) || code % 0x80 != 0) {
        return kIndexBadArgument;
    }
    const UnitRec& rec = UnitTab[unit];
    int slot = code >> 7;
    char port[kPortNameBytes];
    PortName(portIndex, port, sizeof port);
    char name[kObjectNameBytes];
    // The identifier is code plus the unit's Iden, printed in decimal: port CAN0, code 0x180 and
    // Iden 5 give "CAN0::STD389".
    std::snprintf(name, sizeof name, "%s::STD%u", port, static_cast<uint32_t>(code) + rec.Iden);
    char label[40];
    std::snprintf(label, sizeof label, "NIcanObjClose(): Hndl_%03x", code);
    // The close label is recorded only when a close will actually be made.
    if (UnitCanObj[unit][slot] != 0) SetLastOp(label);
    // The slot is cleared before ncConfig, so a failing configuration leaves the slot at 0 and not
    // at the old handle.
    if (int r = MakeWayFor(name, UnitCanObj[unit][slot], label)) return r;

    uint32_t ids[kObjAttrMax];
    uint32_t values[kObjAttrMax];
    // The unit's Period and FragBytes become the object's period and its receive or transmit
    // length.
    int count = NIcanObjAttrList(kind, rec.Period, rec.FragBytes, ids, values);
    std::snprintf(label, sizeof label, "ncConfig Oper_%xh ", code);
    int r = NIcanStatusCheck(ncConfig(name, static_cast<uint32_t>(count), ids, values), label);
    if (r != 0) return r;
    std::snprintf(label, sizeof label, "ncOpenObj: Oper_%xh ", code);
    return NIcanStatusCheck(OpenHeld(name, UnitCanObj[unit][slot]), label);
}

int OpenNIcanObject(int32_t portIndex, int32_t unit) {
    if (!ValidPortIndex(portIndex) || !ValidUnit(unit)) return kIndexBadArgument;
    const UnitRec& rec = UnitTab[unit];
    const ObjectBlock* block = BlockOf(rec);
    if (block == nullptr) return kIndexNoObjectSet;
    // Each passing row opens all of its codes in order; a crate whose fragment 0, position 0 word
    // passes Read opens ten objects before its second row is tested.
    for (int i = 0; i < block->RowCount; ++i) {
        const ObjectRow& row = block->Rows[i];
        if (!Passes(rec.Csts[row.Frag][row.Pos], row.Test)) {
            // A failing last row ends the call with kIndexCstsWriteMode, but the objects opened by
            // earlier rows stay open in their slots.
            if (i == block->RowCount - 1) return kIndexCstsWriteMode;
            continue;
        }
        for (int c = 0; c < row.CodeCount; ++c) {
            // The first failing open ends the call, and the objects opened before it stay open.
            if (int r = OpenNIcanOperObj(row.Codes[c], row.Kind, portIndex, unit)) return r;
        }
    }
    return 0;
}

int NIcanObjClose(int32_t unit) {
    if (!ValidUnit(unit)) return kIndexBadArgument;
    static constexpr struct {
        int Slot;
        const char* Label;
    } kFirst[] = {{3, "NIcanObjClose(): Hndl_180 "},
                  {5, "NIcanObjClose(): Hndl_280 "},
                  {4, "NIcanObjClose(): Hndl_200"},
                  {6, "NIcanObjClose(): Hndl_300"}};
    // Slots 3, 5, 4 and 6 (codes 0x180, 0x280, 0x200, 0x300) close first in that order, and the
    // sweep below then finds them at 0. The first refusal ends the call, and the slots after it
    // stay open.
    for (const auto& first : kFirst) {
        if (int r = CloseSlot(unit, first.Slot, first.Label)) return r;
    }
    // Objects of other codes (a VORQ's 0x580, a crate's seven more) close after them.
    for (int slot = 0; slot < kCanObjSlots; ++slot) {
        char label[40];
        std::snprintf(label, sizeof label, "NIcanObjClose(): Hndl_%03x", slot << 7);
        if (int r = CloseSlot(unit, slot, label)) return r;
    }
    return 0;
}

void ReleaseNIcanLayer() {
    constexpr char kLabel[] = "ncCloseObject (release)";
    // Those refused at an earlier release first, then the objects in use,
    // then the interfaces they were opened on.
    for (HeldObject& held : Held) {
        // Results are ignored here; an entry whose close is refused again stays Kept for the next
        // release or MakeWayFor.
        if (held.Handle != 0 && held.Kept) CloseEntry(held, kLabel);
    }
    for (auto& slots : UnitCanObj) {
        for (uint32_t& handle : slots) ReleaseRef(handle, kLabel);
    }
    for (PortRec& port : PortTab) {
        // Ports come after the unit objects, and Open is cleared for every port whether or not its
        // close succeeded.
        ReleaseRef(port.Handle, kLabel);
        port.Open = 0;
    }
}

int CanNMTserv(int32_t portIndex, int32_t unit, int32_t command) {
    if (!ValidPortIndex(portIndex) || !ValidUnit(unit)) return kIndexBadArgument;
    const UnitRec& rec = UnitTab[unit];
    // An unit that is off gets kNmtUnitOff and no frame is written.
    if (StateOf(rec.Usts) == kStateOff) return kNmtUnitOff;
    NIcanFrame frame;
    frame.Identifier = 0x000;
    frame.Length = 2;
    // The frame uses identifier 0, with the command in byte 0 and the unit's node id in byte 1.
    frame.Data[0] = static_cast<uint8_t>(command);
    frame.Data[1] = static_cast<uint8_t>(rec.Iden);
    int r = 0;
    // Makes up to kNmtTries writes with a pause after each refusal, and returns the index of the
    // last refusal.
    for (int attempt = 0; attempt < kNmtTries; ++attempt) {
        r = WriteOnPort(portIndex, frame, "CanNMTserv(): ncWrite");
        if (r == 0) return 0;
        platform::SleepMs(kNmtRetryPauseMs);
    }
    return r;
}

int CanSdoServ(int32_t portIndex, int32_t unit, int32_t command, int32_t index, int32_t subindex,
               int32_t value) {
    if (!ValidPortIndex(portIndex) || !ValidUnit(unit)) return kIndexBadArgument;
    NIcanFrame frame;
    // Writes one SDO request and does not wait for the answer. Index 0x6200 puts 00 62 in bytes
    // 1-2, and only the low 16 bits of value go into bytes 4-5.
    frame.Identifier = 0x600 + UnitTab[unit].Iden;
    frame.Length = 8;
    frame.Data[0] = static_cast<uint8_t>(command);
    PutLe16(frame.Data + 1, static_cast<uint16_t>(index));
    frame.Data[3] = static_cast<uint8_t>(subindex);
    PutLe16(frame.Data + 4, static_cast<uint16_t>(value));
    return WriteOnPort(portIndex, frame, "Writing, SdoServ");
}

int CanRemoteRequest(int32_t portIndex, int32_t identifier, int32_t length) {
    if (!ValidPortIndex(portIndex) || length < 0 || length > 8) return kIndexBadArgument;
    NIcanFrame frame;
    // Only the low 16 bits of the identifier are kept.
    frame.Identifier = static_cast<uint32_t>(identifier) & 0xFFFF;
    frame.Remote = 1;
    frame.Length = static_cast<uint8_t>(length);
    return WriteOnPort(portIndex, frame, "Remote Request for Reading ");
}

int SendOpenFrame(int32_t port, int32_t code, int32_t node, int32_t command, int32_t a, int32_t b,
                  int32_t d1, int32_t d2) {
    // Writes on GlobalObj[port], so the caller must have put a handle there, as SendSyncFrame
    // does.
    if (port < 0 || port >= kGlobalObjCount) return kIndexBadArgument;
    NIcanFrame frame;
    if (code == 0) {
        frame.Length = 2;
        frame.Data[0] = static_cast<uint8_t>(command);
        frame.Data[1] = static_cast<uint8_t>(node);
    } else {
        // Code and node share the identifier: code 0x180 and node 5 give 0x185, and node 0x85
        // loses bit 7, so it also gives 0x185.
        frame.Identifier =
            (static_cast<uint32_t>(code) & 0x780) | (static_cast<uint32_t>(node) & 0x7F);
        switch (code) {
            // A 0x080 frame gets only its identifier; its length and data are not set here.
            case 0x080:
                break;
            case 0x200:
            case 0x300:
                // 0x200 and 0x300 go out as remote frames of length 4, with the four bytes of d1
                // in the data field.
                frame.Remote = 1;
                frame.Length = 4;
                PutLe32(frame.Data, static_cast<uint32_t>(d1));
                break;
            case 0x580:
            case 0x600:
                frame.Length = 8;
                // A 0x580 frame carries command byte 0x2B and a 0x600 frame 0x40, followed by
                // index a little-endian and subindex b; d1 and d2 are not used.
                frame.Data[0] = code == 0x580 ? 0x2B : 0x40;
                PutLe16(frame.Data + 1, static_cast<uint16_t>(a));
                frame.Data[3] = static_cast<uint8_t>(b);
                break;
            default:
                frame.Length = 8;
                PutLe32(frame.Data, static_cast<uint32_t>(d1));
                PutLe32(frame.Data + 4, static_cast<uint32_t>(d2));
                break;
        }
    }
    return NIcanStatusCheck(WriteNIcanFrame(GlobalObj[port], frame), "SendOpenFrame(): ncWrite");
}

void NetIntfAttrList(uint32_t bitRate, uint32_t readQueue, uint32_t* ids, uint32_t* values) {
    const uint32_t listIds[kNetAttrCount] = {
        nican::kAttrBaudRate,         nican::kAttrStartOnOpen, nican::kAttrReadQueueLength,
        nican::kAttrWriteQueueLength, nican::kAttrFilter1,     nican::kAttrFilter2,
        nican::kAttrFilter3,          nican::kAttrFilter4};
    // Baud rate, start-on-open 1, the given read queue and write queue 0, then the four filter
    // values in attribute order.
    const uint32_t listValues[kNetAttrCount] = {bitRate,    1, readQueue,  0,
                                                0xCFFFFFFF, 0, 0xCFFFFFFF, 0};
    std::memcpy(ids, listIds, sizeof listIds);
    std::memcpy(values, listValues, sizeof listValues);
}

int SendSyncFrame(int32_t port) {
    // Accepts only ports 0 and 1 of host 0, node 0, and copies that port's PortTab handle into
    // GlobalObj before sending.
    if (port < 0 || port > 1) return kIndexBadArgument;
    GlobalObj[port] = PortTab[PortIndexOf(0, 0, port)].Handle;
    return SendOpenFrame(port, kSyncIdentifier, 0, 0, 0, 0, 0, 0);
}

int OpenNInetIntfObj(int32_t host, int32_t nodeIndex, int32_t portIndex) {
    (void)host;  // the node index already holds it
    // The port has to be one of the node's two: node 3 accepts port indexes 6 and 7 only.
    int32_t portOfNode = portIndex - 2 * nodeIndex;
    if (nodeIndex < 0 || nodeIndex >= kNodeCount || !ValidPortIndex(portIndex) || portOfNode < 0 ||
        portOfNode > 1) {
        return kIndexBadArgument;
    }
    char name[kPortNameBytes];
    PortName(portIndex, name, sizeof name);
    uint32_t ids[kNetAttrCount];
    uint32_t values[kNetAttrCount];
    // The bit rate comes from the node's setting for that port, and the read queue is 200.
    NetIntfAttrList(static_cast<uint32_t>(NodeTab[nodeIndex].PortBaud[portOfNode]), 200, ids,
                    values);
    // The old interface handle, and any kept handles of the same name, are closed before the
    // configuration.
    if (int r = MakeWayFor(name, PortTab[portIndex].Handle, kCloseIntfLabel)) return r;
    int r = NIcanStatusCheck(ncConfig(name, kNetAttrCount, ids, values),
                             "OpenNInetIntfObj(): ncConfig()");
    if (r > 0) return r;
    return NIcanStatusCheck(OpenHeld(name, PortTab[portIndex].Handle),
                            "OpenNInetIntfObj(): ncOpenObject()");
}

int CloseNInetIntfObj(int32_t portIndex) {
    if (!ValidPortIndex(portIndex)) return kIndexBadArgument;
    // A port with no handle answers 0.
    return CloseRef(PortTab[portIndex].Handle, kCloseIntfLabel);
}

bool NInetIntfOpen(int32_t portIndex) {
    return ValidPortIndex(portIndex) && PortTab[portIndex].Handle != 0;
}

int OpenCanPort(int32_t hs, int32_t nd, int32_t pr, ErrorCode base) {
    const int32_t node = hs + nd, port = PortIndexOf(hs, nd, pr);
    // node is hs + nd; a node out of range, or a pr outside 0-1, gives base with
    // kIndexBadArgument.
    if (node < 0 || node >= kNodeCount || pr < 0 || pr > 1) {
        return WithIndex(base, kIndexBadArgument);
    }
    PortRec& portRec = PortTab[port];
    const NodeRec& nodeRec = NodeTab[node];
    const uint32_t nodeState = StateOf(nodeRec.Nsts);
    // If the port is already open, the host simulates, the node is neither configured nor ready,
    // or the port is not configured, the call answers 0 and opens nothing.
    if (portRec.Open != 0 || HostSimulates() ||
        (nodeState != kStateConfigured && nodeState != kStateReady) ||
        StateOf(nodeRec.Psts[pr]) != kStateConfigured) {
        return 0;
    }
    if (int i = OpenNInetIntfObj(hs, node, port); i > 0) return WithIndex(base, i);
    // Open is set only after a successful open, so after a failure the next call tries again.
    portRec.Open = 1;
    return 0;
}

int CloseCanPorts(int32_t hs, int32_t nd, ErrorCode base) {
    if (HostSimulates()) return 0;
    const int32_t node = hs + nd;
    if (node < 0 || node >= kNodeCount) return WithIndex(base, kIndexBadArgument);
    int r = 0, kept = 0;
    for (int32_t pr = 0; pr < 2; ++pr) {
        const int32_t port = PortIndexOf(hs, nd, pr);
        PortRec& portRec = PortTab[port];
        if (portRec.Open != 1) continue;
        // The interface is closed only when the port's state is past configured; otherwise the
        // port is just marked closed.
        if (StateOf(NodeTab[node].Psts[pr]) > kStateConfigured) {
            r = CloseNInetIntfObj(port);
        }
        // While r holds a refusal the port stays marked open, and that index goes into the result.
        if (r > 0) {
            kept = r;
        } else {
            portRec.Open = 0;
        }
    }
    return kept > 0 ? WithIndex(base, kept) : 0;
}

int NIcanObjWriteSeq(uint32_t object, const uint8_t data[8], int32_t writeTimeoutMs,
                     const char* label) {
    uint32_t timeout = NIcanTimeoutMs(writeTimeoutMs);
    uint32_t state = 0;
    // Waits for write success. Any wait answer other than kWaitWriteAtOnce stops and restarts the
    // object before the write, and the answer kWaitPollPending first polls the pending writes.
    uint32_t s = ncWaitForState(object, nican::kStateWriteSuccess, timeout, &state);
    if (s != kWaitWriteAtOnce) {
        if (s == kWaitPollPending) WaitForPendingWrites(object, timeout);
        ncAction(object, nican::kOpStop, 0);
        ncAction(object, nican::kOpStart, 0);
    }
    // The eight bytes are written as they are, not packed into a frame record; the status and the
    // label go to NIcanLastStatus and NIcanLastOp.
    NIcanLastStatus = NIcanWrite(object, 8, data);
    SetLastOp(label);
    return NIcanStatusCheck(NIcanLastStatus, NIcanLastOp);
}

int32_t NIcanLastReadLength(uint32_t object) {
    uint32_t length = 0;
    // A failing query answers 0, which NIcanReadCheck counts as a short frame whenever bytesTaken
    // is above 0.
    if (ncGetLastReadLength(object, &length) != nican::kStatusSuccess) return 0;
    return static_cast<int32_t>(length);
}

int NIcanReadCheck(uint32_t object, uint32_t readStatus, int32_t bytesTaken, const char* label) {
    if (int i = NIcanStatusCheck(readStatus, label)) return i;
    // With bytesTaken 8, a 6-byte answer gives kIndexShortFrame even when the read status is good.
    return NIcanLastReadLength(object) < bytesTaken ? kIndexShortFrame : 0;
}

int NIcanObjReadSeq(int32_t portIndex, int32_t identifier, uint32_t object, int32_t readTimeoutMs,
                    const char* label, uint8_t data[8], uint32_t* readStatus, int32_t bytesTaken) {
    // The remote request always asks for 8 bytes on the port, and if it fails the call returns
    // before any wait.
    if (int r = CanRemoteRequest(portIndex, identifier, 8)) return r;
    return NIcanObjWaitRead(object, readTimeoutMs, label, data, readStatus, bytesTaken);
}

int NIcanObjWaitRead(uint32_t object, int32_t readTimeoutMs, const char* label, uint8_t data[8],
                     uint32_t* readStatus, int32_t bytesTaken) {
    uint32_t state = 0;
    // The wait's answer is not checked, so a time-out shows only through the read that follows.
    ncWaitForState(object, kReadWaitStates, NIcanTimeoutMs(readTimeoutMs), &state);
    uint8_t record[nican::kTimedDataBytes] = {};
    uint32_t s = ncRead(object, sizeof record, record);
    // readStatus may be null when the caller has no use for the driver status.
    if (readStatus != nullptr) *readStatus = s;
    // Bytes 8-15 of the timed record hold the data, and they are copied whatever the read status.
    std::memcpy(data, record + 8, 8);
    return NIcanReadCheck(object, s, bytesTaken, label);
}

}  // namespace tavrin
