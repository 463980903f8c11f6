// The back end of the "Wiener" crate controllers on a CAN port of a "NatInstr"
// node. A crate gets no NMT and no SDO frames: it answers a fixed identifier
// scheme, function x 0x80 + A (A = the unit's Iden, the crate address), and every
// request stands alone:
//
//   0x000 + A       remote request; answer: status words of fragment 0
//   0x080 + A       command word to the crate (status value of channel 4)
//   0x100 + A ...   remote requests; answers: data fragments 0 to 5
//   0x380 + A       (function = fragment + 2)
//   0x500 + A       request byte 0x80-0x89; answer on 0x480 + A: status
//                   words of fragments 2 to 11
//   0x600 + A       request byte 0x80-0x83; answer on 0x580 + A: status
//                   words of fragments 12 to 15
//
// A data answer carries one fragment's eight bytes; a status answer four
// little-endian 16-bit words, one per position of the fragment, which are ORed
// into bits 16-31 of the channels' Csts words (bits never clear here). The crate
// has no event or string service. Arguments and results follow
// drivers/backend.h: 0, or an unrecorded code of category 0x01.
#pragma once

#include <cstdint>

#include "drivers/backend.h"

namespace tavrin {

// Opens the port's network interface: the CAN layer's port steps with this family's base.
int CrateInitNode(int32_t hs, int32_t nd, int32_t pr);
// Opens the crate's CAN objects; no frame is sent.
int CrateInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
// Channel 4 only: sends bits 16-31 of its Csts as the command word.
int CrateSendStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Reads the data fragment (0 to 5) that holds the channel into the image.
int CrateTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Reads the status words of the channel's fragment (0, 2 to 15) into Csts.
int CrateTakeStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
// Closes the crate's CAN objects; no frame is sent.
int CrateClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
// Closes the open network interfaces of the node's two ports: the CAN layer's
// port steps with this family's base.
int CrateClosNode(int32_t hs, int32_t nd);

extern const BackEnd CrateBackEnd;

// Codes (category 0x01, action 0x20), the driver status index ORed in.
inline constexpr ErrorCode kCrateInitNodeBase = MakeCode(CatTrunvalex, ProcInitDCSnode, 0x20);
inline constexpr ErrorCode kCrateObjectsBase = MakeCode(CatTrunvalex, ProcInitDCSunit, 0x20);
inline constexpr ErrorCode kCrateWriteBase = MakeCode(CatTrunvalex, ProcSendDCSdata, 0x20);
inline constexpr ErrorCode kCrateReadBase = MakeCode(CatTrunvalex, ProcTakeDCSdata, 0x20);
inline constexpr ErrorCode kCrateObjCloseBase = MakeCode(CatTrunvalex, ProcCloseDCSunit, 0x20);
inline constexpr ErrorCode kCrateNetCloseBase = MakeCode(CatTrunvalex, ProcCloseDCSnode, 0x20);
// SendStat of a channel other than the command channel: the bare index of
// "channel number not served", without category or procedure.
inline constexpr ErrorCode kCrateNotCommandChan = 0x81;
inline constexpr int32_t kCrateCommandChan = 4;
static_assert(kCrateInitNodeBase == 0x116001 && kCrateObjectsBase == 0x11a001 &&
              kCrateWriteBase == 0x136001 && kCrateReadBase == 0x13a001 &&
              kCrateObjCloseBase == 0x152001 && kCrateNetCloseBase == 0x156001);

}  // namespace tavrin
