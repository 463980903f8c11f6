// Control side of the CAN driver stand-in, for tests and emulated devices: the
// journal of every call and frame, fault injection, held writes and the reset
// to the state at load. All of it works above the transports, whichever one an
// interface runs on. Everything runs on the caller's thread, like the engine
// that calls the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nican/can_frame.h"
#include "platform/nican/nican.h"

namespace tavrin::nican {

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

// Driver: sent by the driver; Device: received from the bus.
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

// Back to the state at load: no configuration and no open object (an
// interface's transport is closed), handles counting from 1 again, an empty
// journal with its sequence from 1, no injected fault, and no frame waiting in
// any transport. Attached devices stay.
NICAN_EXPORT void ResetStandIn();

}  // namespace tavrin::nican
