/*
 * Tests the serial port layer against pseudo-terminals: before each case the fixture points both
 * port variables at the slave side of its own pseudo-terminal, and the test acts as the device on
 * the master side. The cases cover finding a port's path, setting and restoring the line, holding
 * a device while it is open, failures on missing, non-terminal or hung-up devices, bytes passing
 * unchanged, and how handles are numbered. Once a case ends, TearDown calls ResetSerialPorts. A
 * SerialOpen that fails returns 0, so every successful handle is positive.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/pseudo_terminal.h"

namespace tavrin::platform {
namespace {

using test::PseudoTerminal;

// The rate for cases where the rate itself does not matter; it maps to B9600.
constexpr int32_t kLine = 9600;  // bit/s

// Both ports name pseudo-terminals; the test plays the device on the master side.
class SerialPortTest : public ::testing::Test {
  protected:
    // The variables are set again before every case because several cases change or unset them.
    void SetUp() override {
        setenv(kSerialPortVariable[0], com1.SlavePath().c_str(), 1);
        setenv(kSerialPortVariable[1], com2.SlavePath().c_str(), 1);
    }
    void TearDown() override { ResetSerialPorts(); }

    // Whether another opener of the device could take its lock now.
    static bool LockFree(const PseudoTerminal& pty) {
        // A separate open of the same device. flock locks belong to the open file, so this
        // descriptor competes with the port's lock. LOCK_NB makes the try return at once, and a
        // lock taken here is dropped by the close.
        int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        EXPECT_TRUE(free || errno == EWOULDBLOCK);
        close(fd);
        return free;
    }
    // TIOCGEXCL reports whether the terminal is in exclusive mode. The -1 start value is left in
    // place if the ioctl writes nothing.
    static int Exclusive(const PseudoTerminal& pty) {
        int on = -1;
        EXPECT_EQ(ioctl(pty.SlaveFd(), TIOCGEXCL, &on), 0);
        return on;
    }

    PseudoTerminal com1, com2;
};

TEST_F(SerialPortTest, PortPathsComeFromOneVariablePerPort) {
    EXPECT_EQ(std::string(SerialPortPath(0)), com1.SlavePath());
    EXPECT_EQ(std::string(SerialPortPath(1)), com2.SlavePath());
    setenv(kSerialPortVariable[0], "/dev/serial/by-id/usb-adapter", 1);
    EXPECT_STREQ(SerialPortPath(0), "/dev/serial/by-id/usb-adapter") << "read at every call";
    // Empty: no device, never the machine's own port.
    setenv(kSerialPortVariable[1], "", 1);
    EXPECT_STREQ(SerialPortPath(1), "");
    // An empty path opens nothing; the open returns 0.
    EXPECT_EQ(SerialOpen(1), 0);
    // Unset: the machine's own ports (only named here, never opened).
    unsetenv(kSerialPortVariable[0]);
    unsetenv(kSerialPortVariable[1]);
    // Only ports 0 and 1 have a default path. Other indexes give null, and opening them returns 0.
    EXPECT_STREQ(SerialPortPath(0), "/dev/ttyS0");
    EXPECT_STREQ(SerialPortPath(1), "/dev/ttyS1");
    EXPECT_EQ(SerialPortPath(2), nullptr);
    EXPECT_EQ(SerialPortPath(-1), nullptr);
    EXPECT_EQ(SerialOpen(2), 0);
}

TEST_F(SerialPortTest, ConfigureSetsTheLineAndRestorePutsTheOldSettingsBack) {
    const termios before = com1.Modes();
    // A new pseudo-terminal starts at B38400 in canonical mode, so the switch to 9600 and raw mode
    // below can be seen.
    ASSERT_EQ(cfgetospeed(&before), B38400) << "a new pseudo-terminal's speed";
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    SerialHandle h = SerialOpen(0);
    ASSERT_GT(h, 2);
    ASSERT_TRUE(SerialConfigure(h, kLine));
    const termios t = com1.Modes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "no parity, 1 stop bit, no RTS/CTS";
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(com2.Modes().c_lflag & ICANON, before.c_lflag & ICANON) << "port 1 untouched";

    // Restore comes before close. After it, every flag word and the speed match the values from
    // before the port was opened.
    ASSERT_TRUE(SerialRestore(h));
    SerialClose(h);
    const termios after = com1.Modes();
    EXPECT_EQ(cfgetospeed(&after), B38400);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(SerialPortTest, RatesTermiosCannotSetAreRefused) {
    SerialHandle h = SerialOpen(0);
    ASSERT_GT(h, 0);
    // 0, a negative rate and 9601 have no termios speed constant. Refusing them leaves the handle
    // usable for 19200.
    for (int32_t bad : {0, -9600, 9601}) EXPECT_FALSE(SerialConfigure(h, bad)) << bad;
    EXPECT_TRUE(SerialConfigure(h, 19200));
    const termios t = com1.Modes();
    EXPECT_EQ(cfgetospeed(&t), B19200);
    // h + 100 names no open port, so configuring it fails without touching any terminal.
    EXPECT_FALSE(SerialConfigure(h + 100, kLine)) << "not an open port";
}

TEST_F(SerialPortTest, AnOpenPortIsHeldUntilItCloses) {
    SerialHandle h = SerialOpen(0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(Exclusive(com1), 1) << "exclusive mode for ordinary users";
    EXPECT_FALSE(LockFree(com1)) << "and a lock every opener sees";
    EXPECT_EQ(SerialOpen(0), 0) << "a second open of the held device";
    EXPECT_TRUE(LockFree(com2));

    SerialClose(h);
    EXPECT_EQ(Exclusive(com1), 0);
    EXPECT_TRUE(LockFree(com1));
    SerialClose(h);  // already closed: ignored
    h = SerialOpen(0);
    EXPECT_GT(h, 0) << "free again";
}

TEST_F(SerialPortTest, MissingDevicesAndDevicesThatAreNoTerminal) {
    setenv(kSerialPortVariable[0], "/nonexistent/ttyUSB7", 1);
    EXPECT_EQ(SerialOpen(0), 0);

    // A plain file opens (it exists), but takes no line settings.
    char path[] = "/tmp/tavrin-notatty-XXXXXX";
    // mkstemp replaces the XXXXXX and creates the file. Only the path is needed, so the descriptor
    // is closed at once.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv(kSerialPortVariable[0], path, 1);
    SerialHandle h = SerialOpen(0);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(SerialConfigure(h, kLine));
    EXPECT_TRUE(SerialRestore(h)) << "nothing was saved, nothing to put back";
    EXPECT_FALSE(SerialGone(h)) << "no terminal, yet no device gone";
    SerialClose(h);
    unlink(path);
}

// Every byte value crosses unchanged in both directions: no CR/LF translation,
// no XON/XOFF, no erase or interrupt characters.
TEST_F(SerialPortTest, BytesCrossUnchangedBothWays) {
    SerialHandle h = SerialOpen(0);
    ASSERT_TRUE(SerialConfigure(h, kLine));
    // The explicit length 9 is needed because of the leading NUL, which would otherwise end the
    // string at once.
    const std::string bytes("\x00\r\n\x11\x13\x03\x7f\xff" "A", 9);
    for (char c : bytes) {
        EXPECT_EQ(SerialWriteByte(h, static_cast<uint8_t>(c), 110), SerialResult::Done);
    }
    EXPECT_EQ(com1.OutputWith(bytes), bytes);

    com1.Type(bytes);
    for (char c : bytes) {
        // The byte is preset to 0x5a so a read that writes nothing could be seen.
        uint8_t got = 0x5a;
        ASSERT_EQ(SerialReadByte(h, &got, 1000), SerialResult::Done);
        EXPECT_EQ(got, static_cast<uint8_t>(c));
    }
    uint8_t untouched = 0x5a;
    // A timeout of 0 returns at once, and a timeout leaves the byte as it was.
    EXPECT_EQ(SerialReadByte(h, &untouched, 0), SerialResult::TimedOut) << "nothing left";
    EXPECT_EQ(untouched, 0x5a);
}

TEST_F(SerialPortTest, ADeviceThatGoesAwayFailsAtOnce) {
    SerialHandle h = SerialOpen(1);
    ASSERT_TRUE(SerialConfigure(h, kLine));
    com2.Hangup();
    uint8_t b = 0;
    // The long timeouts show the hang-up fails the call at once rather than after waiting them
    // out.
    EXPECT_EQ(SerialReadByte(h, &b, 60000), SerialResult::Failed);
    EXPECT_EQ(SerialWriteByte(h, 'x', 60000), SerialResult::Failed);
    EXPECT_FALSE(SerialRestore(h)) << "a hung-up device takes no settings";
    SerialClose(h);
    // After close, the handle names no open port, so even a read fails.
    EXPECT_EQ(SerialReadByte(h, &b, 10), SerialResult::Failed) << "closed handle";
}

// Only a hang-up counts as gone: a silent device and a handle that names no
// open port do not (nor a device that is no terminal, above).
TEST_F(SerialPortTest, ADeviceHasGoneOnceItsTerminalHangsUp) {
    SerialHandle h = SerialOpen(0);
    ASSERT_TRUE(SerialConfigure(h, kLine));
    uint8_t b = 0;
    EXPECT_EQ(SerialReadByte(h, &b, 0), SerialResult::TimedOut);
    EXPECT_FALSE(SerialGone(h)) << "silent, but there";
    // A handle that names no open port is never reported gone.
    EXPECT_FALSE(SerialGone(h + 100));

    com1.Hangup();
    EXPECT_TRUE(SerialGone(h));
    SerialClose(h);
    EXPECT_FALSE(SerialGone(h)) << "closed: no open port any more";
}

TEST_F(SerialPortTest, HandlesStayAboveTheStandardDescriptors) {
    // stdin is saved with dup, then fd 0 is closed, so the lowest free descriptor is 0. A handle
    // of 0 would be indistinguishable from a failed open.
    const int savedIn = dup(0);
    ASSERT_GE(savedIn, 0);
    close(0);  // the next descriptor handed out would be 0
    SerialHandle h = SerialOpen(0);
    // stdin is put back before any assertion, so a failure does not leave the process without it.
    ASSERT_EQ(dup2(savedIn, 0), 0);
    close(savedIn);
    ASSERT_GT(h, 2);
    EXPECT_TRUE(SerialConfigure(h, kLine));
    EXPECT_EQ(SerialWriteByte(h, 'k', 110), SerialResult::Done);
    EXPECT_EQ(com1.OutputWith("k"), "k");
}

}  // namespace
}  // namespace tavrin::platform
