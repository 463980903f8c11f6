// The entry points of the CAN driver stand-in: names, configurations, open
// objects and their handles, and the frames they exchange through the
// transport of their interface.
#include "platform/nican/nican.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/nican/journal.h"
#include "platform/nican/transport.h"

namespace tavrin::nican {

namespace {

// The largest 11-bit identifier: a name, frame record or received frame with a higher identifier
// is refused or dropped.
constexpr uint32_t kMaxIdentifier = 0x7FF;
constexpr uint32_t kMaxAttributes = 64;
constexpr size_t kMaxNameLength = 63;

// A parsed object name: interface n, and for a CAN object its identifier.
struct ObjectName {
    int Bus = 0;
    bool IsInterface = true;
    uint32_t Identifier = 0;
    std::string Canonical() const {
        std::string name = "CAN" + std::to_string(Bus);
        if (!IsInterface) name += "::STD" + std::to_string(Identifier);
        return name;
    }
};

// Accepts only "CANn" with one digit below kBusCount, optionally followed by "::STD" and one to
// four decimal digits up to 0x7FF. For example, "CAN1::STD0256" gives Bus 1, Identifier 256 and
// the canonical name "CAN1::STD256", so leading zeros name the same object. A second "::" is a
// syntax error, and it is checked before the interface part.
uint32_t ParseName(const char* text, ObjectName* out) {
    if (text == nullptr) return kStatusBadParameter;
    size_t length = std::strlen(text);
    if (length == 0 || length > kMaxNameLength) return kStatusBadNameSyntax;
    std::string name(text, length);
    size_t sep = name.find("::");
    if (sep != std::string::npos && name.find("::", sep + 2) != std::string::npos) {
        return kStatusBadNameSyntax;
    }
    std::string interface = name.substr(0, sep);
    if (interface.size() != 4 || interface.compare(0, 3, "CAN") != 0 || interface[3] < '0' ||
        interface[3] >= '0' + kBusCount) {
        return kStatusBadInterfaceName;
    }
    out->Bus = interface[3] - '0';
    out->IsInterface = sep == std::string::npos;
    if (out->IsInterface) return kStatusSuccess;
    std::string object = name.substr(sep + 2);
    if (object.size() < 4 || object.size() > 7 || object.compare(0, 3, "STD") != 0) {
        return kStatusBadObjectName;
    }
    uint32_t id = 0;
    for (size_t i = 3; i < object.size(); ++i) {
        if (object[i] < '0' || object[i] > '9') return kStatusBadObjectName;
        id = id * 10 + static_cast<uint32_t>(object[i] - '0');
    }
    if (id > kMaxIdentifier) return kStatusBadObjectName;
    out->Identifier = id;
    return kStatusSuccess;
}

// Attributes ncConfig accepts on an interface name; the two queue lengths are accepted here and on
// CAN object names alike.
bool IsInterfaceAttribute(uint32_t id) {
    switch (id) {
        case kAttrBaudRate:
        case kAttrStartOnOpen:
        case kAttrReadQueueLength:
        case kAttrWriteQueueLength:
        case kAttrFilter1:
        case kAttrFilter2:
        case kAttrFilter3:
        case kAttrFilter4:
            return true;
        default:
            return false;
    }
}

bool IsObjectAttribute(uint32_t id) {
    switch (id) {
        case kAttrObjMode:
        case kAttrObjRemoteMode:
        case kAttrObjPeriod:
        case kAttrObjReceiveLength:
        case kAttrObjTransmitLength:
        case kAttrReadQueueLength:
        case kAttrWriteQueueLength:
            return true;
        default:
            return false;
    }
}

using Attributes = std::map<uint32_t, uint32_t>;

// State of one open handle. Collect fills the receive fields, ncRead consumes them and
// ncWaitForState tests them. Config is the configuration moved out of `configured` at open, and
// ncGetAttribute answers from it.
struct OpenObject {
    ObjectName Name;
    std::string Text;  // canonical name
    Attributes Config;
    uint8_t TransmitLength = 8;
    bool HasNewFrame = false;
    uint8_t LastData[8] = {};  // the last frame received, zero past its length
    uint8_t LastLength = 0;
    uint64_t LastArrival = 0;  // its sequence number; 0 while none came
    uint8_t ReadLength = 0;    // data length of the frame the last ncRead delivered
    uint32_t PendingReads = 0;  // HoldWritesPending
};

std::map<std::string, Attributes> configured;  // canonical name -> configuration, until opened
// Every handle held in handleByName and receiverById is also a key here; ncOpenObject,
// ncCloseObject and ResetStandIn change these maps together.
std::unordered_map<uint32_t, OpenObject> objects;
std::map<std::string, uint32_t> handleByName;
// The key packs the bus above bit 16 and the identifier below it, e.g. bus 1 and identifier 0x123
// give 0x10123. Canonical names are unique, so each bus has at most one CAN object per identifier.
std::unordered_map<uint32_t, uint32_t> receiverById;  // bus << 16 | identifier -> handle
// Each open takes the next number, so no handle is reused until ResetStandIn.
uint32_t lastHandle = 0;

// The transport each interface uses while it has open objects, chosen when
// the first one opens.
struct BusUse {
    Transport* Active = nullptr;
    int OpenObjects = 0;
};
BusUse busUse[kBusCount];

uint32_t ReceiverKey(int bus, uint32_t identifier) {
    return static_cast<uint32_t>(bus) << 16 | identifier;
}

OpenObject* Find(uint32_t handle) {
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

// Opens the chosen transport only for the interface's first open object and merely counts the
// later ones. When Open fails nothing is counted, so the caller must not call ReleaseBus.
uint32_t TakeBus(int bus) {
    BusUse& use = busUse[bus];
    if (use.OpenObjects == 0) {
        Transport& transport = ChooseTransport(bus);
        if (uint32_t status = transport.Open(); status != kStatusSuccess) return status;
        use.Active = &transport;
    }
    ++use.OpenObjects;
    return kStatusSuccess;
}

void ReleaseBus(int bus) {
    BusUse& use = busUse[bus];
    // A count already at zero is left alone; the transport closes only when the last object goes.
    if (use.OpenObjects == 0 || --use.OpenObjects > 0) return;
    use.Active->Close();
    use.Active = nullptr;
}

// Tells the interface's transport which identifiers its CAN objects hold.
void ListenOn(int bus) {
    // Rebuilds the whole identifier list from receiverById on each call, so it must run after the
    // map has changed. With no active transport it does nothing.
    std::vector<uint32_t> identifiers;
    for (const auto& [key, handle] : receiverById) {
        if (static_cast<int>(key >> 16) == bus) identifiers.push_back(key & 0xFFFF);
    }
    if (busUse[bus].Active != nullptr) busUse[bus].Active->Listen(identifiers);
}

// Hands the frames the bus has delivered to the CAN objects of their
// identifiers, waiting up to `timeoutMs` until `done` answers true.
void Collect(int bus, uint32_t timeoutMs, const std::function<bool()>& done = nullptr) {
    Transport* transport = busUse[bus].Active;
    if (transport == nullptr) return;
    // Every received frame is journaled as acknowledged, even one that is then dropped: remote
    // frames, identifiers over 11 bits, lengths over 8 and identifiers that no CAN object holds. A
    // kept frame replaces its object's last frame, and its journal sequence becomes the arrival
    // stamp that ncRead returns.
    transport->Receive(timeoutMs, [bus](const CanFrame& frame) {
        const uint64_t arrival = RecordFrame(bus, FrameSource::Device, true, frame);
        if (frame.Remote || frame.Identifier > kMaxIdentifier || frame.Length > 8) return;
        auto it = receiverById.find(ReceiverKey(bus, frame.Identifier));
        if (it == receiverById.end()) return;
        OpenObject& object = objects.at(it->second);
        // Clearing first keeps the bytes of a longer earlier frame from showing past this frame's
        // length.
        std::memset(object.LastData, 0, sizeof object.LastData);
        std::memcpy(object.LastData, frame.Data, frame.Length);
        object.LastLength = frame.Length;
        object.LastArrival = arrival;
        object.HasNewFrame = true;
    }, done);
}

// Frames that came in before this one went out are journaled before it.
uint32_t Transmit(int bus, const CanFrame& frame) {
    // Collecting first journals earlier arrivals ahead of this frame; the second Collect picks up
    // whatever arrived by the time the frame went out. With no active transport the frame is still
    // journaled, unacknowledged, with kStatusDriverError.
    Collect(bus, 0);
    Transport* transport = busUse[bus].Active;
    uint32_t status = transport != nullptr ? transport->Transmit(frame) : kStatusDriverError;
    RecordFrame(bus, FrameSource::Driver, status == kStatusSuccess, frame);
    Collect(bus, 0);
    return status;
}

// Reads the frame record that ncWrite takes on an interface.
uint32_t ParseFrameRecord(const uint8_t* bytes, CanFrame* frame) {
    // Layout: bytes 0-3 hold the identifier little-endian, byte 4 the remote flag (0 or 1), byte 5
    // the length and bytes 6-13 the data, which are copied in full whatever the length. For
    // example, 23 01 00 00 00 02 gives a data frame of two bytes with identifier 0x123.
    uint32_t id = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (id > kMaxIdentifier || bytes[4] > 1 || bytes[5] > 8) return kStatusBadParameter;
    frame->Identifier = id;
    frame->Remote = bytes[4] == 1;
    frame->Length = bytes[5];
    std::memcpy(frame->Data, bytes + 6, 8);
    return kStatusSuccess;
}

// Journal entry of one call: started with the call, written when it returns.
class Call {
  public:
    // The sequence number is taken here, so a call ranks before the frames it causes even though
    // its record is written on return. The name comes from the handle's object and stays empty for
    // an unknown handle.
    Call(EntryPoint entry, uint32_t handle) {
        record_.Sequence = NextSequence();
        record_.Entry = entry;
        record_.Handle = handle;
        if (const OpenObject* object = Find(handle)) record_.Name = object->Text;
    }
    Call(EntryPoint entry, const char* name) {
        record_.Sequence = NextSequence();
        record_.Entry = entry;
        // The copy stops at kMaxNameLength + 1 characters, so an over-long name is journaled cut
        // at 64 characters, which still shows that it went past the limit.
        if (name != nullptr) record_.Name.assign(name, strnlen(name, kMaxNameLength + 1));
    }
    CallRecord& Record() { return record_; }
    // An injected fault for this call, if one matches.
    bool Faulted(uint32_t* status) {
        // Matching uses the handle and name already in the record, so a fault keyed by name also
        // hits handle calls on that object.
        if (!TakeFault(record_.Entry, record_.Handle, record_.Name, status)) return false;
        record_.Injected = true;
        return true;
    }
    // Every path of an entry point ends here. The record is moved into the journal, so Return must
    // be the last use of a Call.
    uint32_t Return(uint32_t status) {
        record_.Status = status;
        RecordCall(std::move(record_));
        return status;
    }

  private:
    CallRecord record_;
};

}  // namespace

void HoldWritesPending(uint32_t handle, uint32_t reads) {
    // An unknown handle is ignored. The count lives in the object, so closing the object drops the
    // hold.
    if (OpenObject* object = Find(handle)) object->PendingReads = reads;
}

void ResetStandIn() {
    const auto drop = [](const CanFrame&) {};
    // Each active transport is drained, discarding frames without journaling them, before it
    // closes. Every virtual bus is drained too, so no waiting frame reaches the next run.
    for (int bus = 0; bus < kBusCount; ++bus) {
        BusUse& use = busUse[bus];
        if (use.Active != nullptr) {
            use.Active->Receive(0, drop, nullptr);
            use.Active->Close();
        }
        use = BusUse{};
        VirtualBusOf(bus).Receive(0, drop, nullptr);
    }
    configured.clear();
    objects.clear();
    handleByName.clear();
    receiverById.clear();
    lastHandle = 0;
    // Reset last, so sequence numbers restart at 1 with nothing recorded by the reset itself.
    ResetJournal();
}

}  // namespace tavrin::nican

using namespace tavrin::nican;

uint32_t ncConfig(const char* name, uint32_t count, const uint32_t* ids, const uint32_t* values) {
    Call call(EntryPoint::Config, name);
    // Arguments are journaled before the fault check, and only when they can be copied: at most
    // kMaxAttributes pairs, with both arrays present.
    if (count <= kMaxAttributes && (count == 0 || (ids != nullptr && values != nullptr))) {
        call.Record().Ids.assign(ids, ids + count);
        call.Record().Values.assign(values, values + count);
    }
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    if (count > kMaxAttributes || (count > 0 && (ids == nullptr || values == nullptr))) {
        return call.Return(kStatusBadParameter);
    }
    ObjectName parsed;
    if ((status = ParseName(name, &parsed)) != kStatusSuccess) return call.Return(status);
    std::string canonical = parsed.Canonical();
    // A name that is open cannot be reconfigured until it is closed.
    if (handleByName.count(canonical) != 0) return call.Return(kStatusNotStopped);
    Attributes config;
    // An attribute of the wrong kind, or a length over 8, rejects the whole call and leaves any
    // earlier configuration for the name in place.
    for (uint32_t i = 0; i < count; ++i) {
        bool known = parsed.IsInterface ? IsInterfaceAttribute(ids[i]) : IsObjectAttribute(ids[i]);
        if (!known) return call.Return(kStatusBadAttribute);
        bool isLength = ids[i] == kAttrObjTransmitLength || ids[i] == kAttrObjReceiveLength;
        if (isLength && values[i] > 8) return call.Return(kStatusBadParameter);
        config[ids[i]] = values[i];
    }
    // Replaces any earlier configuration for the name as a whole rather than merging; a repeated
    // id within one call keeps its last value.
    configured[canonical] = std::move(config);
    return call.Return(kStatusSuccess);
}

uint32_t ncOpenObject(const char* name, uint32_t* handle) {
    Call call(EntryPoint::OpenObject, name);
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    if (handle == nullptr) return call.Return(kStatusBadParameter);
    ObjectName parsed;
    if ((status = ParseName(name, &parsed)) != kStatusSuccess) return call.Return(status);
    std::string canonical = parsed.Canonical();
    if (handleByName.count(canonical) != 0) return call.Return(kStatusAlreadyOpen);
    auto config = configured.find(canonical);
    // An object opens only after ncConfig on its canonical name. The configuration is consumed at
    // open, so reopening after a close needs ncConfig again.
    if (config == configured.end()) return call.Return(kStatusNotConfigured);

    if ((status = TakeBus(parsed.Bus)) != kStatusSuccess) return call.Return(status);
    auto rate = config->second.find(kAttrBaudRate);
    // The bit rate is checked only for an interface, against the transport just taken. A refusal
    // releases the bus again, which closes the transport if this was its first object.
    if (parsed.IsInterface && rate != config->second.end() &&
        (status = busUse[parsed.Bus].Active->CheckBitRate(rate->second)) != kStatusSuccess) {
        ReleaseBus(parsed.Bus);
        return call.Return(status);
    }

    OpenObject object;
    object.Name = parsed;
    object.Text = canonical;
    object.Config = std::move(config->second);
    configured.erase(config);
    auto length = object.Config.find(kAttrObjTransmitLength);
    // Without a configured transmit length, writes on a CAN object send 8 bytes.
    if (length != object.Config.end()) object.TransmitLength = static_cast<uint8_t>(length->second);

    uint32_t opened = ++lastHandle;
    // All three maps hold the handle before ListenOn reads receiverById, so the new identifier is
    // included.
    if (!parsed.IsInterface) receiverById[ReceiverKey(parsed.Bus, parsed.Identifier)] = opened;
    handleByName[canonical] = opened;
    objects.emplace(opened, std::move(object));
    if (!parsed.IsInterface) ListenOn(parsed.Bus);
    *handle = opened;
    // The call began with no handle, so the record takes the one handed out.
    call.Record().Handle = opened;
    return call.Return(kStatusSuccess);
}

uint32_t ncCloseObject(uint32_t handle) {
    Call call(EntryPoint::CloseObject, handle);
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    OpenObject* object = Find(handle);
    if (object == nullptr) return call.Return(kStatusBadParameter);
    ObjectName name = object->Name;
    // The maps are cleared before ListenOn so the identifier leaves the listen list. ReleaseBus
    // comes last so the transport is still active for ListenOn.
    if (!name.IsInterface) receiverById.erase(ReceiverKey(name.Bus, name.Identifier));
    handleByName.erase(object->Text);
    objects.erase(handle);
    if (!name.IsInterface) ListenOn(name.Bus);
    ReleaseBus(name.Bus);
    return call.Return(kStatusSuccess);
}

uint32_t ncWrite(uint32_t handle, uint32_t size, const void* data) {
    Call call(EntryPoint::Write, handle);
    call.Record().Size = size;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Bytes are journaled only when present and no larger than a frame record; otherwise the
    // record shows the size alone.
    if (bytes != nullptr && size <= kFrameRecordBytes)
        call.Record().Data.assign(bytes, bytes + size);
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    OpenObject* object = Find(handle);
    if (object == nullptr || bytes == nullptr) return call.Return(kStatusBadParameter);
    CanFrame frame;
    if (object->Name.IsInterface) {
        // On an interface the caller supplies the whole frame record, identifier included.
        if (size != kFrameRecordBytes) return call.Return(kStatusBadParameter);
        if ((status = ParseFrameRecord(bytes, &frame)) != kStatusSuccess)
            return call.Return(status);
    } else {
        // On a CAN object only data is passed: the identifier comes from the name and the length
        // from the transmit length, so only that many bytes are copied.
        if (size != kObjectDataBytes) return call.Return(kStatusBadParameter);
        frame.Identifier = object->Name.Identifier;
        frame.Length = object->TransmitLength;
        std::memcpy(frame.Data, bytes, frame.Length);
    }
    return call.Return(Transmit(object->Name.Bus, frame));
}

uint32_t ncRead(uint32_t handle, uint32_t size, void* data) {
    Call call(EntryPoint::Read, handle);
    call.Record().Size = size;
    OpenObject* object = Find(handle);
    // Until this read delivers a frame, the record holds no frame bytes.
    if (object != nullptr) object->ReadLength = 0;
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    // Only a read of exactly kTimedDataBytes into a buffer is served, and an interface handle is
    // refused after this check.
    if (object == nullptr || data == nullptr || size != kTimedDataBytes) {
        return call.Return(kStatusBadParameter);
    }
    if (object->Name.IsInterface) return call.Return(kStatusNotSupported);
    Collect(object->Name.Bus, 0);
    auto* bytes = static_cast<uint8_t*>(data);
    // Bytes 0-7 hold the arrival sequence little-endian, 0 if nothing has arrived yet; bytes 8-15
    // hold the last data, zero-padded. For example, arrival 0x0102 writes 02 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(object->LastArrival >> 8 * i);
    std::memcpy(bytes + 8, object->LastData, 8);
    object->ReadLength = object->LastLength;
    // Success comes once per frame: a repeat read returns the same bytes with kStatusOldData.
    status = object->HasNewFrame ? kStatusSuccess : kStatusOldData;
    object->HasNewFrame = false;
    return call.Return(status);
}

uint32_t ncWaitForState(uint32_t handle, uint32_t desired, uint32_t timeoutMs, uint32_t* state) {
    Call call(EntryPoint::WaitForState, handle);
    call.Record().Desired = desired;
    call.Record().TimeoutMs = timeoutMs;
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    OpenObject* object = Find(handle);
    if (object == nullptr) return call.Return(kStatusBadParameter);
    // Writes go out at once, so a write never stays pending.
    auto stateNow = [object] {
        return kStateWriteSuccess | (object->HasNewFrame ? kStateReadAvailable : 0);
    };
    // Collect stops as soon as a desired bit is set. kStateWriteSuccess is always set, so asking
    // for it returns at once. A wait only for kStateReadAvailable lasts until a frame for this
    // object arrives or timeoutMs passes; on an interface handle no such frame is ever stored.
    Collect(object->Name.Bus, timeoutMs, [&] { return (stateNow() & desired) != 0; });
    uint32_t now = stateNow();
    // The state is optional and is reported even on timeout.
    if (state != nullptr) *state = now;
    return call.Return((now & desired) != 0 ? kStatusSuccess : kStatusTimeout);
}

uint32_t ncGetAttribute(uint32_t handle, uint32_t id, uint32_t size, void* value) {
    Call call(EntryPoint::GetAttribute, handle);
    call.Record().Ids = {id};
    call.Record().Size = size;
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    OpenObject* object = Find(handle);
    if (object == nullptr || value == nullptr || size != sizeof(uint32_t)) {
        return call.Return(kStatusBadParameter);
    }
    uint32_t result = 0;
    // Answered from the HoldWritesPending count, not the configuration: after HoldWritesPending(h,
    // 2), reads give 1, 1 and then 0.
    if (id == kAttrWritesPending) {
        result = object->PendingReads > 0 ? 1 : 0;
        if (object->PendingReads > 0) --object->PendingReads;
    } else {
        auto it = object->Config.find(id);
        // Any other id is found only if ncConfig set it before the open. An unset attribute, even
        // the default transmit length, gives kStatusBadAttribute.
        if (it == object->Config.end()) return call.Return(kStatusBadAttribute);
        result = it->second;
    }
    std::memcpy(value, &result, sizeof result);
    call.Record().Values = {result};
    return call.Return(kStatusSuccess);
}

uint32_t ncAction(uint32_t handle, uint32_t operation, uint32_t /*param*/) {
    Call call(EntryPoint::Action, handle);
    call.Record().Desired = operation;
    uint32_t status = 0;
    if (call.Faulted(&status)) return call.Return(status);
    OpenObject* object = Find(handle);
    if (object == nullptr) return call.Return(kStatusBadParameter);
    // Only kOpStart and kOpStop are accepted: start changes nothing, and stop clears a
    // pending-writes hold.
    if (operation == kOpStop) {
        object->PendingReads = 0;
    } else if (operation != kOpStart) {
        return call.Return(kStatusBadParameter);
    }
    return call.Return(kStatusSuccess);
}

// Not journaled and never faulted. Gives the data length of the frame that the handle's last
// ncRead delivered, or 0 if that read failed, since ncRead clears it first.
uint32_t ncGetLastReadLength(uint32_t handle, uint32_t* length) {
    const OpenObject* object = Find(handle);
    if (object == nullptr || length == nullptr) return kStatusBadParameter;
    if (object->Name.IsInterface) return kStatusNotSupported;
    *length = object->ReadLength;
    return kStatusSuccess;
}
