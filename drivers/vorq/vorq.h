// The back end of the CANopen I/O nodes: units with Manf "KAVRA" and Prod
// "VORQ" on a CAN port of a "NatInstr" node, reached through the CAN access
// layer (drivers/nican/nican_layer.h). A node has 64 analogue inputs (channels
// 0-63), which it sends one channel a frame in its second transmit PDO after
// SYNC frames, and two digital ports (channels 64 and 65), written through two
// receive PDOs and read by a remote request on its first transmit PDO. Units
// of the companion products "vorqI" and "vorqO" are started and stopped
// without bus traffic.
//
// Entry points (arguments are the levels of a channel address; results follow
// drivers/backend.h: 0, or an ErrorCode the caller records):
//
//   VorqInitNode (h, n, p)      opens the port's network interface and sets the
//                               port record's Open flag; nothing when Open is
//                               already set, the host simulates, the node is not
//                               in state 4 or 8 or the port not in state 4.
//   VorqInitUnit (h, n, p, u)   clears the unit's data image, then (unit in
//                               state 4, SystemFlags 0x400 set, real hardware,
//                               Prod "VORQ") resets the node's communication,
//                               opens its CAN objects, configures it by six SDO
//                               writes (transmission type 1 and event timer 0 of
//                               the second transmit PDO; 0x2100 sub 1-4: 64
//                               channels, the rate code of the host's
//                               TimeoutSec, the input-range code of the unit's
//                               FullScale, 1) and starts it: 5 s of pauses.
//                               A write the node refuses (its SDO abort
//                               answer) ends the start with that write's base
//                               code, before any further frame.
//   VorqSendData (h, n, p, u, c)  channel 64 or 65 from the image to its receive
//                               PDO (0x200 + N, 0x300 + N).
//   VorqTakeData (h, n, p, u, c)  channels 64/65: remote request and read of the
//                               first transmit PDO, 0 after a good read. Any
//                               other channel: one read, without waiting, of the
//                               last analogue frame the node sent; the frame
//                               names the channel c it carries, which is stored
//                               and answered as DeliveredChannelResult(c), also
//                               when c is the channel asked for.
//   VorqEvent (...)             always 1, without bus traffic.
//   VorqClosUnit (h, n, p, u)   closes the unit's CAN objects and resets the
//                               node's communication (stopping its PDOs); no
//                               reset when the port's interface is not open.
//   VorqClosNode (h, n)         closes the open, ready interfaces of both ports.
//   The node operations are the CAN layer's port steps (OpenCanPort,
//   CloseCanPorts) with this family's bases, as for the other CAN families.
//   VorqAdcSetupRd (h, n, p, u, outputs)  reads the six set-up values back by
//                               SDO uploads; no operation of the system calls it.
//
// An operation's port is PortTab[PortIndexOf(h, n, p)], its node NodeTab[h + n].
// The back end keeps no state of its own: it works on the system tables, the
// unit's CAN object handles (UnitCanObj) and the last-status words of the
// access layer, so it has nothing to reset.
#pragma once

#include <cstdint>

#include "drivers/backend.h"
#include "engine/errors/error_code.h"

namespace tavrin {

int VorqInitNode(int32_t hs, int32_t nd, int32_t pr);
int VorqInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int VorqSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int VorqTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int VorqEvent(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int VorqClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int VorqClosNode(int32_t hs, int32_t nd);

// The node's set-up read back, in the order of the outputs: the second
// transmit PDO's event timer / 1024 and transmission type, then object 0x2100
// sub-indexes 1 to 4. An output the node did not answer (or answered with an
// SDO abort) stays 9999. A unit that is not ready gets its CAN objects opened
// and closed around the reads.
struct VorqSetup {
    int32_t EventTimer = 0;
    int32_t TransmissionType = 0;
    int32_t Sub1 = 0, RateCode = 0, RangeCode = 0, Sub4 = 0;
};
int VorqAdcSetupRd(int32_t hs, int32_t nd, int32_t pr, int32_t un, VorqSetup* setup);
inline constexpr int32_t kVorqNoReading = 9999;

// The family's function table (no status or string operations).
extern const BackEnd VorqBackEnd;

// The codes of the family (category 0x04). A driver status index is ORed into
// the low byte: as it stands for the interface, object and write failures, as
// (index AND 0xFC) for the NMT and SDO steps, whose bases carry status bits of
// their own (the SDO step 6 failing with index 17 gives 0x41a615).
inline constexpr ErrorCode kVorqInitNodeBase = MakeCode(CatVorq, ProcInitDCSnode, 0x20);  // 416001
inline constexpr ErrorCode kVorqOpenObjectsBase =
    MakeCode(CatVorq, ProcInitDCSunit, 0x20);  // 0x41a001, also VorqAdcSetupRd
inline constexpr ErrorCode kVorqSdoPdoBase = MakeCode(CatVorq, ProcInitDCSunit, 0x23);  // 41a301
inline constexpr ErrorCode kVorqNmtBase = MakeCode(CatVorq, ProcInitDCSunit, 0x25);     // 41a501
// Object 0x2100 sub-index s (1-4): 0x41a601, 0x41a605, 0x41a609, 0x41a60d.
inline constexpr ErrorCode VorqSdoBoxBase(int32_t sub) {
    return MakeCode(CatVorq, ProcInitDCSunit, 0x26, static_cast<uint32_t>(4 * (sub - 1) + 1));
}
inline constexpr ErrorCode kVorqWriteBase = MakeCode(CatVorq, ProcSendDCSdata, 0x20);  // 436001
// Channels 64 and 65: any failed request or read (driver status 5, time-out).
inline constexpr ErrorCode kVorqDigitalReadFailed =
    MakeCode(CatVorq, ProcTakeDCSdata, 0x20, 5);  // 0x43a005
// Analogue channels: a failed read, or a frame that names no place in the image.
inline constexpr ErrorCode kVorqAnalogueReadBase =
    MakeCode(CatVorq, ProcWaitDCSevent, 0x20);  // 0x446001
inline constexpr ErrorCode kVorqObjCloseBase = MakeCode(CatVorq, ProcCloseDCSunit, 0x20);  // 452001
inline constexpr ErrorCode kVorqCloseNmtBase = MakeCode(CatVorq, ProcCloseDCSunit, 0x21);  // 452101
inline constexpr ErrorCode kVorqNetCloseBase = MakeCode(CatVorq, ProcCloseDCSnode, 0x20);  // 456001
inline constexpr int kVorqEventResult = 1;

// The codes the set-up writes: the rate code of a request time-out in seconds
// and the input-range code of a unit's full scale.
int32_t VorqRateCode(int32_t timeoutSec);
int32_t VorqRangeCode(int32_t fullScale);

}  // namespace tavrin
