// Serial-port devices: a node "IBM_PC"/"PC_SP" is the PC's serial interface,
// and each of its ports carries one unit "IBM_SP"/"SP_DEV" that moves one byte
// per channel. SendData writes the channel's byte to the port, TakeData reads
// one into it; SendStri and TakeStri move a text one character per channel,
// ended by a carriage return (13), which is kept.
//
// Ports are opened by InitNode as COM1 (port 0) and COM2 (port 1) through
// platform/serial: 9600 bit/s, no parity, 8 data bits, 1 stop bit, each byte
// given up after 110 ms. The handles belong to the port number, not to the
// node: port 0 of nodes 1 and 2 is one handle, and ClosNode of either node
// closes both ports. A handle is never opened over: InitNode of a port whose
// handle is still open fails. A new host initialisation closes every port
// still open before it reads the node file (ReleasePorts). A device that has
// gone (unplugged, hung up) is closed by ClosNode although its settings cannot
// be put back, and it fails the text operations with their codes.
//
// Arguments and results follow drivers/backend.h; nothing here records an
// error. Codes: category 0x20, the operation's procedure, action 0x20; an
// address refusal is ORed with the operation's code.
#pragma once

#include <cstdint>

#include "drivers/backend.h"
#include "platform/serial/serial_port.h"

namespace tavrin {

int SerInitNode(int32_t hs, int32_t nd, int32_t pr);
int SerInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int SerSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SerTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SerSendStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SerTakeStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SerClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int SerClosNode(int32_t hs, int32_t nd);

// The serial family's function table.
extern const BackEnd SerialBackEnd;

inline constexpr uint32_t kSerAction = 0x20;
inline constexpr ErrorCode kSerInitNodeCode =
    MakeCode(CatSerial, ProcInitDCSnode, kSerAction);  // 0x2016001
inline constexpr ErrorCode kSerInitUnitCode =
    MakeCode(CatSerial, ProcInitDCSunit, kSerAction);  // 0x201a001
inline constexpr ErrorCode kSerSendCode =
    MakeCode(CatSerial, ProcSendDCSdata, kSerAction);  // 0x2036001, also SendStri
inline constexpr ErrorCode kSerTakeCode =
    MakeCode(CatSerial, ProcTakeDCSdata, kSerAction);  // 0x203a001, also TakeStri
inline constexpr ErrorCode kSerClosNodeCode =
    MakeCode(CatSerial, ProcTakeDCSdata, 0x30);  // 0x203b001

// Port handles by port number (0 = not open); ComHandles in the tables' terms.
inline constexpr int kComHandleCount = 4;
platform::SerialHandle ComHandle(int port);

// The settings every opened port gets, "9600, n, 8, 1": the bit rate here, and
// no parity, 8 data bits and 1 stop bit, the only framing the port layer sets.
inline constexpr int32_t kComBaud = 9600;

// The time-outs of every transfer: read and write total 10 ms per byte plus
// 100 ms, so one byte is given up after 110 ms (the 20 ms read interval of the
// original ports never applies to one byte).
struct ComTimeoutRec {
    int32_t ReadPerByteMs;
    int32_t ReadConstantMs;
    int32_t WritePerByteMs;
    int32_t WriteConstantMs;
};
inline constexpr ComTimeoutRec ComTimeouts = {10, 100, 10, 100};

// Closes every open port (settings restored where the device takes them, a
// device that refuses them closed all the same) and forgets the handles. Also
// the family's ReleasePorts: a new host initialisation starts with no port open.
void ResetSerialFamily();

}  // namespace tavrin
