// The engine's access layer over the CAN driver library: names, configures,
// opens and closes the network interfaces of ports and the CAN objects of units,
// and builds and sends the frames the back ends and the channel scan need
// (CANopen NMT, SDO requests, remote requests, SYNC), plus the object write and
// read sequences of the back ends.
//
// Every operation returns a driver status index (drivers/nican/nican_status.h):
// 0 for success, the index of the failing library status, or one of the layer's
// own: 113 (no object set for the unit), 121 (a block's last write test failed),
// 37 (an index or length out of range; no library call made), 145 (a frame read
// holds fewer data bytes than its reader takes). CanNMTserv can also return the
// code 0x3301. Nothing is recorded here.
//
// A port index is PortIndexOf(host, node, port) (engine/model/address.h; 0-5,
// into PortTab); a unit is its index in UnitTab and in UnitCanObj, whose slot s
// holds the object of function code s x 0x80. Interface frames (NMT, SDO,
// remote requests) go out on the port's PortTab Handle; only SendOpenFrame
// (SYNC) uses GlobalObj[port].
//
// The layer holds every interface and CAN object it opens for the ports and
// units, by name, until a close of it succeeds. A port record's Handle and a
// unit's slot refer to one while it is in use; a successful close clears that
// reference (a handle of 0 is nothing open). The release of a new host
// initialisation closes whatever is still held, whatever the states and flags
// say. An object whose close the driver refuses there stays held without a
// reference: it is closed again before the next configuration of the same
// name, and at the next release, so a refused close never leaves a name
// unusable once the driver closes again. The legacy port layer
// (drivers/nican/legacy_port.h), which no operation calls, keeps none of this:
// it opens its interfaces into GlobalObj and its objects into OldObjTab
// straight through the driver, its handles keep their values after a close, and
// the release neither knows nor closes them.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"
#include "engine/model/tables.h"

namespace tavrin {

inline constexpr int kCanObjSlots = 16;
inline constexpr int kGlobalObjCount = 4;
inline constexpr int kNIcanLastOpBytes = 124;  // at most 123 characters and the zero

// The CAN object handles of every unit, by slot (function code / 0x80).
extern uint32_t UnitCanObj[kUnitCount][kCanObjSlots];
// The interface handle each CAN port sends SYNC frames on (port 0-3).
extern uint32_t GlobalObj[kGlobalObjCount];
// Status and label of the last CAN object write (and the reads that keep them).
extern uint32_t NIcanLastStatus;
extern char NIcanLastOp[kNIcanLastOpBytes];
// The ncWrite calls made since load, failed ones included. Every frame of the
// engine goes out through this layer (interface frames through WriteNIcanFrame,
// object writes through NIcanObjWriteSeq), so a caller that compares the count
// before and after some work knows whether that work handed the driver a frame.
extern uint64_t NIcanWritesMade;

// Every handle, the objects held, the last status and its label, and the count
// back to 0 (the state at load). Nothing is closed.
void ResetNIcanLayer();

// The release of a new host initialisation, once for the three CAN families:
// what an earlier release could not close, then every CAN object in use, then
// every interface are closed, and every slot, port record Handle and Open flag
// cleared, so that the reload starts with nothing in use. A close the driver
// refuses keeps its object held (see above); nothing is returned or recorded.
void ReleaseNIcanLayer();

// Open objects the layer can hold at once: twice what the slots and port
// records can refer to. An open that would pass it is refused with
// kIndexHeldFull before the driver is called.
inline constexpr int kHeldObjectMax = 2 * (kPortCount + kUnitCount * kCanObjSlots);

// A failure index of the CAN layer (or an address refusal) ORed into an
// operation's error base.
inline int WithIndex(ErrorCode base, int index) {
    return static_cast<int>(base | static_cast<ErrorCode>(index));
}

// The frame record a network interface takes: identifier u32, remote flag,
// length, 8 data bytes, 2 bytes padding; little-endian, 16 bytes.
struct NIcanFrame {
    uint32_t Identifier = 0;
    uint8_t Remote = 0;
    uint8_t Length = 0;
    uint8_t Data[8] = {};
};
inline constexpr int kNIcanFrameBytes = 16;
void PackNIcanFrame(const NIcanFrame& frame, uint8_t out[kNIcanFrameBytes]);
// ncWrite of one frame on a network interface; the raw library status.
uint32_t WriteNIcanFrame(uint32_t handle, const NIcanFrame& frame);

// Object kinds: the write-mode and read-mode values of a channel status word.
inline constexpr int32_t kObjKindWrite = 0x10;
inline constexpr int32_t kObjKindWritePeriodic = 0x20;
inline constexpr int32_t kObjKindWriteBoth = 0x30;
inline constexpr int32_t kObjKindReadPeriodic = 0x40;
inline constexpr int32_t kObjKindReadEvent = 0x80;
inline constexpr int32_t kObjKindReadBoth = 0xC0;
inline constexpr int kObjAttrMax = 7;

// Fills ids/values (kObjAttrMax entries each) with the attribute list of a CAN
// object of `kind`; returns the count (5, 7, or 0 for another kind, leaving the
// lists untouched).
int NIcanObjAttrList(int32_t kind, int32_t period, int32_t length, uint32_t* ids, uint32_t* values);

// Configures and opens the unit's object of `code` (0x000-0x780, a multiple of
// 0x80) as "<port name>::STD<code + Iden>"; the handle goes to its UnitCanObj
// slot. An object still open in that slot, and one of that name whose close
// was refused at a release, are closed first; a refused close ends the call.
int OpenNIcanOperObj(int32_t code, int32_t kind, int32_t portIndex, int32_t unit);
// Opens the set of objects the unit's Manf, Prod and channel status words call for.
int OpenNIcanObject(int32_t portIndex, int32_t unit);
// Closes the unit's objects 0x180, 0x280, 0x200, 0x300, then every other open
// slot; each slot is zeroed once its object is closed. The first failing close
// ends the call with its index.
int NIcanObjClose(int32_t unit);

// CANopen NMT command to the unit's node: up to 5 tries, 20 ms after each failure.
int CanNMTserv(int32_t portIndex, int32_t unit, int32_t command);
inline constexpr int kNmtUnitOff = 0x3301;  // the unit's state is off the system
// One SDO request: 0x600 + Iden, {command, index lo, hi, subindex, value lo, hi, 0, 0}.
int CanSdoServ(int32_t portIndex, int32_t unit, int32_t command, int32_t index, int32_t subindex,
               int32_t value);
// One remote frame of `length` (0-8) for identifier bits 0-15.
int CanRemoteRequest(int32_t portIndex, int32_t identifier, int32_t length);
// One frame by the open-frame rules on GlobalObj[port] (port 0-3); the system
// sends only SYNC with it (SendSyncFrame).
int SendOpenFrame(int32_t port, int32_t code, int32_t node, int32_t command, int32_t a, int32_t b,
                  int32_t d1, int32_t d2);

// CANopen SYNC: identifier 0x080, no data.
inline constexpr int32_t kSyncIdentifier = 0x80;
// A SYNC frame on CAN port 0 or 1 of node 0, on the handle the port's interface
// was opened with (GlobalObj[port] takes it); 37 for another port.
int SendSyncFrame(int32_t port);

// Fills ids/values (kNetAttrCount entries each) with the attribute list of a
// network interface at `bitRate` bit/s with a read queue of `readQueue` frames.
inline constexpr int kNetAttrCount = 8;
void NetIntfAttrList(uint32_t bitRate, uint32_t readQueue, uint32_t* ids, uint32_t* values);

// Configures and opens the port's network interface (PortTab Name) at the bit
// rate of its node record; the handle goes to the port's Handle. An interface
// still in the port record, and one of that name whose close was refused at a
// release, are closed first; a refused close ends the call.
int OpenNInetIntfObj(int32_t host, int32_t nodeIndex, int32_t portIndex);
// Closes the port's network interface and clears the port record's Handle;
// 0 without a driver call when none is open, and a refused close keeps it.
int CloseNInetIntfObj(int32_t portIndex);
// Whether the port has its network interface open (a valid index and a Handle).
bool NInetIntfOpen(int32_t portIndex);

// The port steps the three CAN families share for their node operations, with
// the family's error base (a failing driver status index ORed into it).
// OpenCanPort: the port's interface opened and its Open flag set; nothing when
// Open is set already, the host simulates, the node is not in state 4 or 8 or
// the port not in state 4; a failed open leaves Open 0. CloseCanPorts: for
// port 0, then port 1, an open port (Open 1) in a state above 4 has its
// interface closed; a failed close keeps that port marked open and gives the
// result, while an open port in state 4 or less is not closed and its flag is
// cleared unless a close before it in the same call failed (the interface
// stays held until the release or its next open).
int OpenCanPort(int32_t hs, int32_t nd, int32_t pr, ErrorCode base);
int CloseCanPorts(int32_t hs, int32_t nd, ErrorCode base);

// A host time-out in ms as the driver takes it: a negative one counts as 0.
inline uint32_t NIcanTimeoutMs(int32_t ms) {
    return ms < 0 ? 0u : static_cast<uint32_t>(ms);
}

// Object write sequence: wait for the write state, unless that answered 5 stop
// and start the object (after a bounded poll of the pending writes when it
// answered 6), then write the 8 bytes. NIcanLastStatus gets the write's status
// and NIcanLastOp the label; returns that status's index. A negative time-out
// counts as 0.
int NIcanObjWriteSeq(uint32_t object, const uint8_t data[8], int32_t writeTimeoutMs,
                     const char* label);
// The data length (0 to 8) of the frame that the object's last read delivered,
// from the stand-in's length query (platform/nican/nican.h); 0 when the query
// fails, so that no byte of an unknown record counts as read.
int32_t NIcanLastReadLength(uint32_t object);
// The driver status index of the object's read just made, from whose frame the
// caller takes data bytes 0 to `bytesTaken` - 1: the index of the read's status,
// else kIndexShortFrame when the frame held fewer bytes than that.
int NIcanReadCheck(uint32_t object, uint32_t readStatus, int32_t bytesTaken, const char* label);

// Object read sequence: remote request (length 8) for `identifier` on the port,
// a wait for the object's read state (its status not used), one read. `data`
// gets the 8 data bytes read, `readStatus` (if given) the read's raw status.
// Returns the request's index when it failed, else the read's (NIcanReadCheck,
// the caller taking the first `bytesTaken` bytes).
int NIcanObjReadSeq(int32_t portIndex, int32_t identifier, uint32_t object, int32_t readTimeoutMs,
                    const char* label, uint8_t data[8], uint32_t* readStatus = nullptr,
                    int32_t bytesTaken = 8);
// The sequence's tail alone, for an answer asked for by other means: the wait
// for the object's read state and the read, with the same outputs.
int NIcanObjWaitRead(uint32_t object, int32_t readTimeoutMs, const char* label, uint8_t data[8],
                     uint32_t* readStatus = nullptr, int32_t bytesTaken = 8);

// Timing of the sequences.
inline constexpr int32_t kNmtTries = 5;
inline constexpr int32_t kNmtRetryPauseMs = 20;
inline constexpr int32_t kWritePollPauseMs = 30;

}  // namespace tavrin
