// Control side of the CAN driver stand-in, for tests and emulated devices: the
// in-process virtual bus of each interface with its attached devices, the
// journal of every call and frame, and fault injection. Everything runs on the
// caller's thread, like the engine that calls the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/nican/nican.h"

namespace tavrin::nican {

inline constexpr int kBusCount = 4;  // interfaces "CAN0" to "CAN3"

struct CanFrame {
    uint32_t Identifier = 0;  // 11 bits
    bool Remote = false;
    uint8_t Length = 0;  // 0 to 8
    uint8_t Data[8] = {};
};

// An emulated device sees every frame the driver puts on its bus and may answer
// with frames, which reach the driver's CAN objects at once. Answers are not
// shown to the other devices.
using DeviceCallback = std::function<void(const CanFrame& frame, std::vector<CanFrame>& answers)>;

// Attaches a device to bus 0-3; returns its id (above 0), or 0 for a bad bus.
NICAN_EXPORT int AttachDevice(int bus, DeviceCallback callback);
NICAN_EXPORT void DetachDevice(int id);

enum class EntryPoint {
    Config,
    OpenObject,
    CloseObject,
    Write,
    Read,
    WaitForState,
    GetAttribute,
    Action
};

// One call of an entry point, as made. `Name` is the name passed (Config,
// OpenObject) or the name of the handle's object (empty for an unknown handle).
struct CallRecord {
    uint64_t Sequence = 0;  // shared with FrameRecord: the order of calls and frames
    EntryPoint Entry = EntryPoint::Config;
    std::string Name;
    uint32_t Handle = 0;  // the handle passed, or the one handed out by OpenObject
    uint32_t Status = 0;
    bool Injected = false;         // the status came from InjectFault
    std::vector<uint32_t> Ids;     // Config: attribute ids; GetAttribute: the id
    std::vector<uint32_t> Values;  // Config: values; GetAttribute: the value given
    uint32_t Size = 0;             // Write, Read, GetAttribute
    std::vector<uint8_t> Data;     // Write: the bytes passed
    uint32_t Desired = 0;          // WaitForState: desired states; Action: operation
    uint32_t TimeoutMs = 0;        // WaitForState
};

enum class FrameSource { Driver, Device };

struct FrameRecord {
    uint64_t Sequence = 0;
    int Bus = 0;
    FrameSource Source = FrameSource::Driver;
    bool Acknowledged = false;  // driver frames: another node was there
    CanFrame Frame;
};

// The journal keeps the most recent kJournalLimit calls and frames each.
inline constexpr size_t kJournalLimit = 10000;
NICAN_EXPORT std::vector<CallRecord> Calls();
NICAN_EXPORT std::vector<FrameRecord> Frames();
NICAN_EXPORT void ClearJournal();

// The next Count calls of Entry that match (Handle 0: any handle; Name empty:
// any name) return Status and do nothing else: no frame, no handle, no output.
struct Fault {
    EntryPoint Entry = EntryPoint::Config;
    uint32_t Status = 0;
    uint32_t Handle = 0;
    std::string Name;
    int Count = 1;
};
NICAN_EXPORT void InjectFault(const Fault& fault);
NICAN_EXPORT void ClearFaults();

// The next `reads` reads of kAttrWritesPending on the object give 1 (writes
// still waiting to go out); kOpStop drops them.
NICAN_EXPORT void HoldWritesPending(uint32_t handle, uint32_t reads);

}  // namespace tavrin::nican
