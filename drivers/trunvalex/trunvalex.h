// The back end of the "Trunvalex" CAN I/O modules: the analogue module "XIO-A"
// and the digital module "XIO-D", each a CANopen node on a CAN port of a
// "NatInstr" node. A module exchanges whole fragments of the unit's data image,
// one 8-byte PDO a fragment (N = the unit's Iden):
//
//   XIO-A  fragment 0, 1  inputs   transmit PDOs 0x180 + N, 0x280 + N, fetched
//                                  by a remote request on N | 0x180, N | 0x280:
//                                  four 16-bit words, each stored >> 4 (12 bits)
//                                  little-endian in bytes 2k, 2k + 1
//          fragment 2, 3  outputs  receive PDOs 0x200 + N, 0x300 + N: bytes 0-3
//                                  go out as four words b x 16 (bytes 4-7 never)
//   XIO-D  fragment 0     inputs   transmit PDO 0x180 + N: frame bytes 0-2
//          fragment 1     outputs  receive PDO 0x200 + N: bytes 0-2, then 0s
//
// The module has no status, string or event service; its event operation always
// answers 0x146001. Arguments and results follow drivers/backend.h: 0, or an
// unrecorded code of category 0x01 with the driver status index in its low byte.
#pragma once

#include <cstdint>

#include "drivers/backend.h"

namespace tavrin {

// Configures and opens the port's network interface (port record Open 1).
int TrunvalexInitNode(int32_t hs, int32_t nd, int32_t pr);
// Opens the module's CAN objects, starts it (NMT), and for an "XIO-A" sends the
// two start requests and every output channel that is configured for writing.
int TrunvalexInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
// Sends the output fragment that holds the channel.
int TrunvalexSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Reads the input fragment that holds the channel into the image.
int TrunvalexTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Answers 0x146001 for every address that resolves.
int TrunvalexEvent(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Closes the module's CAN objects; the module gets no NMT command.
int TrunvalexClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
// Closes the open network interfaces of the node's two ports.
int TrunvalexClosNode(int32_t hs, int32_t nd);

extern const BackEnd TrunvalexBackEnd;

// Codes (category 0x01, action 0x20 unless said), the driver status index ORed in.
inline constexpr ErrorCode kTrunvalexInitNodeBase = MakeCode(CatTrunvalex, ProcInitDCSnode, 0x20);
inline constexpr ErrorCode kTrunvalexObjectsBase = MakeCode(CatTrunvalex, ProcInitDCSunit, 0x20);
inline constexpr ErrorCode kTrunvalexNmtBase = MakeCode(CatTrunvalex, ProcInitDCSunit, 0x25);
inline constexpr ErrorCode kTrunvalexPrimeBase = MakeCode(CatTrunvalex, ProcInitDCSunit, 0x26);
inline constexpr ErrorCode kTrunvalexWriteBase = MakeCode(CatTrunvalex, ProcSendDCSdata, 0x20);
inline constexpr ErrorCode kTrunvalexReadBase = MakeCode(CatTrunvalex, ProcTakeDCSdata, 0x20);
inline constexpr ErrorCode kTrunvalexEventCode = MakeCode(CatTrunvalex, ProcWaitDCSevent, 0x20);
inline constexpr ErrorCode kTrunvalexObjCloseBase = MakeCode(CatTrunvalex, ProcCloseDCSunit, 0x20);
inline constexpr ErrorCode kTrunvalexNetCloseBase = MakeCode(CatTrunvalex, ProcCloseDCSnode, 0x20);
static_assert(kTrunvalexInitNodeBase == 0x116001 && kTrunvalexObjectsBase == 0x11a001 &&
              kTrunvalexNmtBase == 0x11a501 && kTrunvalexPrimeBase == 0x11a601 &&
              kTrunvalexWriteBase == 0x136001 && kTrunvalexReadBase == 0x13a001 &&
              kTrunvalexEventCode == 0x146001 && kTrunvalexObjCloseBase == 0x152001 &&
              kTrunvalexNetCloseBase == 0x156001);

}  // namespace tavrin
