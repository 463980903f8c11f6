// Our own stand-in for the CAN interface driver library (libnican_compat.so):
// the eight entry points the CAN layer calls, one more of the stand-in's own
// (ncGetLastReadLength, at the end), and the attribute ids, states, actions
// and statuses they exchange. Two kinds of object exist: network
// interfaces "CAN0" to "CAN3", which send whole frames, and CAN objects
// "CANn::STDid", each bound to one 11-bit identifier on interface n, which send
// that identifier's data and keep the last frame received for it, with its
// length and the time of its arrival (what ncRead reports is described at
// kTimedDataBytes below).
//
// Every entry point returns a 32-bit status: 0 success; bit 31 error (else
// warning), bits 16-29 qualifier, bits 0-15 code. An object is configured with
// ncConfig and then opened with ncOpenObject; each open needs its own
// configuration before it. Handles are never 0 and never handed out twice.
#pragma once

#include <cstdint>

#define NICAN_EXPORT __attribute__((visibility("default")))

namespace tavrin::nican {

inline constexpr int kBusCount = 4;  // interfaces "CAN0" to "CAN3"

// Statuses this library returns.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusTimeout = 0x80000001;           // state not reached in time
inline constexpr uint32_t kStatusDriverError = 0x80000002;       // the system refused a call
inline constexpr uint32_t kStatusBadNameSyntax = 0x80000003;     // not "CANn" or "CANn::..."
inline constexpr uint32_t kStatusBadInterfaceName = 0x80010003;  // no interface of that name
inline constexpr uint32_t kStatusBadObjectName = 0x80020003;     // not "STD" and 0 to 2047
inline constexpr uint32_t kStatusNotConfigured = 0x80030003;     // open without configuration
inline constexpr uint32_t kStatusBadParameter = 0x80000004;      // handle, size, pointer, value
inline constexpr uint32_t kStatusBadAttribute = 0x80010005;      // attribute id the object lacks
inline constexpr uint32_t kStatusAlreadyOpen = 0x80000006;
inline constexpr uint32_t kStatusNotStopped = 0x80000007;     // configuration of an open object
inline constexpr uint32_t kStatusWriteQueueFull = 0x80000008;  // the interface takes no more frames
inline constexpr uint32_t kStatusOldData = 0x00000009;        // warning: no new frame since
inline constexpr uint32_t kStatusNotSupported = 0x8000000A;   // operation the object lacks
inline constexpr uint32_t kStatusNoAcknowledge = 0x80030101;  // no other node on the bus
inline constexpr uint32_t kStatusBusOff = 0x80070101;         // the controller is off the bus
inline constexpr uint32_t kStatusInterfaceDown = 0x80080101;  // the interface is not up

// Attribute ids of a network interface.
inline constexpr uint32_t kAttrBaudRate = 0x80000007;  // bit/s; a SocketCAN interface must run at it
inline constexpr uint32_t kAttrStartOnOpen = 0x80000006;
inline constexpr uint32_t kAttrReadQueueLength = 0x80000013;   // CAN objects too
inline constexpr uint32_t kAttrWriteQueueLength = 0x80000014;  // CAN objects too
inline constexpr uint32_t kAttrFilter1 = 0x80010001;           // four acceptance filter words, kept
inline constexpr uint32_t kAttrFilter2 = 0x80010002;           // but not applied by the virtual bus
inline constexpr uint32_t kAttrFilter3 = 0x80010003;
inline constexpr uint32_t kAttrFilter4 = 0x80010004;

// Attribute ids of a CAN object. Only the transmit length acts on the virtual
// bus (the data length of the frames the object sends; 8 when not given); the
// others are kept and can be read back.
inline constexpr uint32_t kAttrObjMode = 0x8000000D;
inline constexpr uint32_t kAttrObjRemoteMode = 0x8000000E;
inline constexpr uint32_t kAttrObjPeriod = 0x8000000F;
inline constexpr uint32_t kAttrObjReceiveLength = 0x8000000B;
inline constexpr uint32_t kAttrObjTransmitLength = 0x8000000C;

// Read-only attribute of every object: frames written but not yet sent.
inline constexpr uint32_t kAttrWritesPending = 0x80000011;

// State bits of ncWaitForState.
inline constexpr uint32_t kStateReadAvailable = 0x01;  // a new frame in the last-frame slot
inline constexpr uint32_t kStateWriteSuccess = 0x02;   // no write pending

// Operations of ncAction.
inline constexpr uint32_t kOpStart = 0x80000001;
inline constexpr uint32_t kOpStop = 0x80000003;  // also drops the writes still pending

// Sizes of the records ncWrite takes on an interface and ncRead fills.
inline constexpr uint32_t kFrameRecordBytes = 16;  // id u32, remote u8, length u8, data[8], pad
inline constexpr uint32_t kTimedDataBytes = 16;    // time stamp u64, data[8]
inline constexpr uint32_t kObjectDataBytes = 8;    // ncWrite on a CAN object

// The time stamp of the record ncRead fills is the sequence number (control.h)
// of the frame's arrival, never 0; it stays 0 while the object has received no
// frame, and then the data bytes are 0 too.
//
// ncRead's status is one of the real library's whatever the frame's length:
// kStatusSuccess for a new frame, kStatusOldData when no new frame came since
// the last read (or none ever did), or the status of a failure. A frame of
// fewer than 8 data bytes reads like any other, its data bytes at and past its
// length as 0; how many bytes it held is told by ncGetLastReadLength below.

}  // namespace tavrin::nican

extern "C" {
NICAN_EXPORT uint32_t ncConfig(const char* name, uint32_t count, const uint32_t* ids,
                               const uint32_t* values);
NICAN_EXPORT uint32_t ncOpenObject(const char* name, uint32_t* handle);
NICAN_EXPORT uint32_t ncCloseObject(uint32_t handle);
NICAN_EXPORT uint32_t ncWrite(uint32_t handle, uint32_t size, const void* data);
NICAN_EXPORT uint32_t ncRead(uint32_t handle, uint32_t size, void* data);
NICAN_EXPORT uint32_t ncWaitForState(uint32_t handle, uint32_t desired, uint32_t timeoutMs,
                                     uint32_t* state);
NICAN_EXPORT uint32_t ncGetAttribute(uint32_t handle, uint32_t id, uint32_t size, void* value);
NICAN_EXPORT uint32_t ncAction(uint32_t handle, uint32_t operation, uint32_t param);

// The stand-in's own entry point beside the eight (the real library has none
// such): the data length, 0 to 8, of the frame that the CAN object's last
// ncRead put into its record. A read that delivered no frame (the object never
// received one, or the read failed) leaves 0, as does an object not read yet.
// The length belongs to that read: frames arriving after it do not change it,
// whichever transport the interface runs on. kStatusSuccess with the length in
// *length; kStatusBadParameter for an unknown handle or a null pointer (and
// *length untouched), kStatusNotSupported for a network interface. It is not
// journaled and takes no injected fault: it only reports on the read before.
NICAN_EXPORT uint32_t ncGetLastReadLength(uint32_t handle, uint32_t* length);
}
