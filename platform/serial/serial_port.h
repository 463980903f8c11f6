// The PC's serial ports over termios. Port 0 (COM1) and port 1 (COM2) are
// device paths: /dev/ttyS0 and /dev/ttyS1 unless the environment names others
// (TAVRIN_COM1, TAVRIN_COM2; read at every open; an empty value names no device),
// so a USB adapter or a /dev/serial/by-id path can stand in for either.
//
// An open port is held exclusively: an advisory lock that every other opener
// sees (root included) and the terminal's exclusive mode for ordinary users.
// The device's settings at the open are put back by SerialRestore. Reads and
// writes move one byte and wait at most the time-out given, with poll, so a
// silent or stuck device never blocks for longer; the wait is real time.
#pragma once

#include <cstdint>

namespace tavrin::platform {

// An open port; 0 never names one (callers keep 0 for "not open"), nor do the
// standard descriptors 1 and 2.
using SerialHandle = int32_t;

inline constexpr int kSerialPortCount = 2;
inline constexpr const char* kSerialPortVariable[kSerialPortCount] = {"TAVRIN_COM1",
                                                                      "TAVRIN_COM2"};
inline constexpr const char* kSerialPortDefault[kSerialPortCount] = {"/dev/ttyS0", "/dev/ttyS1"};

// The device path of port 0 or 1 as the environment gives it now (the default
// only while the variable is unset); null for any other port.
const char* SerialPortPath(int port);

// Opens the port's device for reading and writing if it exists, never as the
// process's controlling terminal and without waiting for a carrier, takes the
// lock and saves the device's settings. 0 when the device is missing, cannot be
// opened or is held by another opener.
SerialHandle SerialOpen(int port);

// Raw mode (no line editing, echo or character translation), 8 data bits, no
// parity, 1 stop bit, no flow control, the receiver on, modem lines ignored,
// at `baud` bit/s. false when the handle is not an open port, the device is no
// terminal, termios has no such rate, or the device refuses the settings.
bool SerialConfigure(SerialHandle handle, int32_t baud);

enum class SerialResult { Done, TimedOut, Failed };

// One byte out, waiting at most timeoutMs for the device to take it.
SerialResult SerialWriteByte(SerialHandle handle, uint8_t byte, int32_t timeoutMs);
// One byte in, waiting at most timeoutMs for it; *byte is untouched unless Done.
// Failed also for a device that has gone (hung up, end of file).
SerialResult SerialReadByte(SerialHandle handle, uint8_t* byte, int32_t timeoutMs);

// Whether the device behind an open port has gone for good: its terminal hung
// up (an adapter unplugged, the far side of a pseudo-terminal closed) or it no
// longer answers as a device (EIO, ENXIO, ENODEV). Such a port will take no
// settings and move no byte again; all it can still do is close. false for a
// live device, and for a handle that is not an open port.
bool SerialGone(SerialHandle handle);

// Puts back the settings the device had when it was opened (nothing to do when
// it had none to save). false when the device refuses them or the handle is
// not an open port.
bool SerialRestore(SerialHandle handle);
// Ends the exclusive use and closes the port. Unknown handles are ignored.
void SerialClose(SerialHandle handle);

// Closes every open port, restoring its settings where the device takes them.
void ResetSerialPorts();

}  // namespace tavrin::platform
