// Layout of the 32-bit error code:
//   CategoryCode << 20 | Procedure << 12 | ActionCode << 8 | DriverStatus << 2 | ErrorKind
// The procedure number P is a multiple of 4, so bits 12-13 stay 0.
#pragma once

#include <cstdint>

namespace tavrin {

using ErrorCode = uint32_t;

// ErrorKind, bits 0-1.
inline constexpr uint32_t KindError = 1;
inline constexpr uint32_t KindWarning = 2;
inline constexpr uint32_t KindDriverWarning = 3;  // error base ORed with a driver warning index

// CategoryCode, bits 20-27.
inline constexpr uint32_t CatEngine = 0x00;
inline constexpr uint32_t CatTrunvalex = 0x01;  // also the crate back end
inline constexpr uint32_t CatSimulator = 0x02;
inline constexpr uint32_t CatVorq = 0x04;
inline constexpr uint32_t CatSerial = 0x20;
inline constexpr uint32_t CatParallel = 0x40;
inline constexpr uint32_t CatSimulatorTree = 0x81;
inline constexpr uint32_t CatNtcan2 = 0x82;
inline constexpr uint32_t CatNtcan3 = 0x88;

// Procedure numbers P (numbered like the function codes).
inline constexpr uint32_t ProcNone = 0x00;
inline constexpr uint32_t ProcInitDCShost = 0x10;
inline constexpr uint32_t ProcInitDCSnode = 0x14;
inline constexpr uint32_t ProcInitDCSunit = 0x18;
inline constexpr uint32_t ProcWriteDCSstate = 0x20;
inline constexpr uint32_t ProcSendDCSstate = 0x24;
inline constexpr uint32_t ProcTakeDCSstate = 0x28;
inline constexpr uint32_t ProcReadDCSstate = 0x2c;
inline constexpr uint32_t ProcWriteDCSdata = 0x30;
inline constexpr uint32_t ProcSendDCSdata = 0x34;
inline constexpr uint32_t ProcTakeDCSdata = 0x38;
inline constexpr uint32_t ProcReadDCSdata = 0x3c;
inline constexpr uint32_t ProcSimEvent = 0x40;
inline constexpr uint32_t ProcWaitDCSevent = 0x44;
inline constexpr uint32_t ProcWaitNoBackEnd = 0x48;
inline constexpr uint32_t ProcCloseDCSunit = 0x50;
inline constexpr uint32_t ProcCloseDCSnode = 0x54;
inline constexpr uint32_t ProcCloseDCShost = 0x58;
inline constexpr uint32_t ProcSetDCSstate = 0x80;
inline constexpr uint32_t ProcGetDCSstate = 0x84;
inline constexpr uint32_t ProcSetDCSdata = 0x88;
inline constexpr uint32_t ProcGetScanInfo = 0x8c;
inline constexpr uint32_t ProcActionError = 0xa0;
inline constexpr uint32_t ProcRequestError = 0xa4;
inline constexpr uint32_t ProcSetGetByAddr = 0xa8;
inline constexpr uint32_t ProcSetGetByName = 0xac;
inline constexpr uint32_t ProcErrorHandle = 0xb0;
inline constexpr uint32_t ProcScanTimeOut = 0xb4;

// Generic action codes, shared by all procedures.
inline constexpr uint32_t ActNone = 0x00;
inline constexpr uint32_t ActStructure = 0x01;  // address outside the system structure
inline constexpr uint32_t ActZeroChanBytes = 0x02;
inline constexpr uint32_t ActFragmentMax = 0x03;
inline constexpr uint32_t ActChanMax = 0x04;
inline constexpr uint32_t ActUnitMax = 0x05;
inline constexpr uint32_t ActPortMax = 0x06;
inline constexpr uint32_t ActNodeMax = 0x07;
inline constexpr uint32_t ActHostMax = 0x08;
inline constexpr uint32_t ActLimiMax = 0x09;
inline constexpr uint32_t ActNoBackEnd = 0x0a;
inline constexpr uint32_t ActNodeOff = 0x0c;
inline constexpr uint32_t ActPortOff = 0x0d;
inline constexpr uint32_t ActUnitOff = 0x0e;
inline constexpr uint32_t ActNodeNotReady = 0x10;
inline constexpr uint32_t ActPortNotReady = 0x11;
inline constexpr uint32_t ActUnitNotReady = 0x12;
inline constexpr uint32_t ActChanNotReady = 0x13;
inline constexpr uint32_t ActNodeNoStatus = 0x14;
inline constexpr uint32_t ActUnitNoStatus = 0x15;
inline constexpr uint32_t ActNotWritable = 0x16;
inline constexpr uint32_t ActNotReadable = 0x17;
inline constexpr uint32_t ActNotEvent = 0x18;
inline constexpr uint32_t ActNotPeriodic = 0x19;
inline constexpr uint32_t ActInfoFile = 0x1e;
inline constexpr uint32_t ActDisplayFile = 0x1f;

// Codes of the address mapping (procedure 0; callers OR in their own P << 12).
inline constexpr ErrorCode ErrStructure = 0x101;
inline constexpr ErrorCode ErrZeroChanBytes = 0x201;
inline constexpr ErrorCode ErrFragmentMax = 0x301;

inline constexpr uint32_t ProcField(uint32_t proc) {
    return proc << 12;
}

// An engine code: category 0, procedure P, action, error kind 1.
inline constexpr ErrorCode EngineError(uint32_t proc, uint32_t action) {
    return ProcField(proc) | action << 8 | KindError;
}

// A back-end base: category, procedure, action, error kind 1; the driver's
// status index is ORed into it.
inline constexpr ErrorCode MakeCode(uint32_t category, uint32_t proc, uint32_t action,
                                    uint32_t low = KindError) {
    return category << 20 | ProcField(proc) | action << 8 | low;
}

inline constexpr uint32_t KindOf(ErrorCode code) {
    return code & 0x3;
}
inline constexpr uint32_t DriverStatusOf(ErrorCode code) {
    return (code >> 2) & 0x3f;
}
inline constexpr uint32_t ActionOf(ErrorCode code) {
    return (code >> 8) & 0x3f;
}
inline constexpr uint32_t ProcedureOf(ErrorCode code) {
    return (code >> 12) & 0xfc;
}
inline constexpr uint32_t CategoryOf(ErrorCode code) {
    return (code >> 20) & 0xff;
}

// The layout, by example.
static_assert(EngineError(ProcInitDCShost, 0x20) == 0x12001);
static_assert(EngineError(ProcInitDCSunit, ActNodeNotReady) == 0x19001);
static_assert((MakeCode(CatTrunvalex, ProcSendDCSdata, 0x20) | 0x04) == 0x136005);
static_assert((ProcField(ProcGetDCSstate) | ErrZeroChanBytes) == 0x84201);
static_assert(CategoryOf(0x136005) == 0x01 && ProcedureOf(0x136005) == 0x34 &&
              ActionOf(0x136005) == 0x20 && DriverStatusOf(0x136005) == 1);

}  // namespace tavrin
