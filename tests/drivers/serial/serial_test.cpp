/*
 * Drives the serial back end against two pseudo-terminals whose slave paths are put in the port
 * variables, while the test writes and reads on the master sides as the devices. SetUp fills the
 * host, node and unit tables so that SerInitNode opens a port: it sets 9600 bit/s, non-canonical
 * 8-bit, no parity and one stop bit, and takes an exclusive flock. SerClosNode puts the earlier
 * settings back, drops the lock and sets ComHandle to 0. The data and text calls need a port
 * opened first and move bytes between the device and the unit's channel slots, which Byte locates
 * through GetChanFragment. ComHandle 0 stands for a closed port in every check, and TearDown calls
 * ResetSerialFamily, the family's ReleasePorts entry, after each test.
 */
#include "drivers/serial/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/backend.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"
#include "tests/drivers/serial/open_descriptors.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using test::PseudoTerminal;
using Clock = std::chrono::steady_clock;

// The tests address node 1's port 0 unit as record 32 and its port 1 unit as record 33. For
// example, SerSendData(0, 1, 1, 1, 7) sends Byte(33, 7) and it appears on COM2.
constexpr int kNode1Port0 = 32, kNode1Port1 = 33;  // unit records of nodes 1 and 2
constexpr char kCr = 13;

// Uses the steady clock, so a change of the wall clock cannot skew the time-out windows.
int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Two serial nodes (1 and 2) on a real host, each port with one configured
// "IBM_SP"/"SP_DEV" unit of 1-byte channels; COM1 and COM2 are pseudo-terminals
// whose master sides the test plays as the devices.
class SerialTest : public test::TempDirTest {
  protected:
    // The port variables are set before anything can open a port, so each SerInitNode reaches the
    // slave sides of com1 and com2.
    void SetUp() override {
        TempDirTest::SetUp();
        setenv(platform::kSerialPortVariable[0], com1.SlavePath().c_str(), 1);
        setenv(platform::kSerialPortVariable[1], com2.SlavePath().c_str(), 1);
        EnsureSystemSetUp();
        // Not simulating, so the init calls act on the devices; the InitNode and InitUnit cases
        // show that Simulate 1 opens nothing and skips the unit state check.
        HostTab.Simulate = 0;
        for (int n : {1, 2}) {
            NodeRec& node = NodeTab[n];
            std::snprintf(node.Manf, sizeof node.Manf, "IBM_PC");
            std::snprintf(node.Prod, sizeof node.Prod, "PC_SP");
            // Node and ports at 4 is a combination that opens. Per the InitNode cases, node 0 or
            // 12 opens nothing, and neither does a port at 0 or 8; node 8 with its port at 4 also
            // opens.
            node.Nsts = 4;
            node.Psts[0] = node.Psts[1] = 4;
        }
        // Every record from 32 to kUnitCount is zeroed and given state 0x54, which the InitUnit
        // cases call configured, with 1-byte channels in 8-byte fragments.
        for (int u = kNode1Port0; u < kUnitCount; ++u) {
            UnitRec& unit = UnitTab[u];
            std::memset(&unit, 0, sizeof unit);
            std::snprintf(unit.Manf, sizeof unit.Manf, "IBM_SP");
            std::snprintf(unit.Prod, sizeof unit.Prod, "SP_DEV");
            unit.Usts = 0x54;
            unit.ChanBytes = 1;
            unit.FragBytes = 8;
        }
        // These text buffers are globals shared by all tests, so they are cleared to keep one
        // test's text out of the next.
        std::memset(SendString, 0, sizeof SendString);
        std::memset(TakeString, 0, sizeof TakeString);
    }
    void TearDown() override {
        // The ports are released before the temporary directory goes, so a port a test left open
        // does not meet the next test's SerInitNode still held.
        ResetSerialFamily();
        TempDirTest::TearDown();
    }

    // Returns a reference so a test can set a channel before a send and read it after a take.
    // GetChanFragment gives fragment f and position q, and the slot starts at q times ChanBytes;
    // with 2-byte channels this is the slot's first byte.
    static uint8_t& Byte(int unit, int ch) {
        int32_t f = 0, q = 0;
        EXPECT_EQ(GetChanFragment(unit, ch, &f, &q), 0);
        return UnitTab[unit].Fragm[f][q * UnitTab[unit].ChanBytes];
    }
    static std::string Bytes(int unit, int first, int count) {
        std::string s;
        for (int c = first; c < first + count; ++c) s += static_cast<char>(Byte(unit, c));
        return s;
    }
    // flock conflicts between separate opens even within one process, so an exclusive try from a
    // fresh descriptor succeeds only when the driver holds no lock on the device. Closing the
    // probe drops its own lock again.
    static bool LockFree(const PseudoTerminal& pty) {
        int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) close(fd);
        return free;
    }
    // Both ports of node 1 open.
    void OpenBoth() {
        // ASSERT in a void helper returns only from the helper; the failure is recorded but the
        // calling test goes on.
        ASSERT_EQ(SerInitNode(0, 1, 0), 0);
        ASSERT_EQ(SerInitNode(0, 1, 1), 0);
    }

    // Constructed before SetUp runs, so their slave paths exist when SetUp puts them in the
    // environment.
    PseudoTerminal com1, com2;
};

// The status and event slots are null for this family, so only the eight data and close operations
// and the port release are reachable.
TEST_F(SerialTest, TheDispatchReachesEveryOperationOfTheFamily) {
    const BackEnd& be = BackEndOf(BackEndFamily::Serial);
    EXPECT_EQ(be.InitNode, &SerInitNode);
    EXPECT_EQ(be.InitUnit, &SerInitUnit);
    EXPECT_EQ(be.SendData, &SerSendData);
    EXPECT_EQ(be.TakeData, &SerTakeData);
    EXPECT_EQ(be.SendStri, &SerSendStri);
    EXPECT_EQ(be.TakeStri, &SerTakeStri);
    EXPECT_EQ(be.ClosUnit, &SerClosUnit);
    EXPECT_EQ(be.ClosNode, &SerClosNode);
    EXPECT_EQ(be.ReleasePorts, &ResetSerialFamily);
    EXPECT_EQ(be.SendStat, nullptr);
    EXPECT_EQ(be.TakeStat, nullptr);
    EXPECT_EQ(be.Event, nullptr) << "a serial unit asked for an event has no back end";
}

TEST_F(SerialTest, InitNodeSetsTheLineAndAnyClosNodeRestoresBothPorts) {
    // The pseudo-terminal starts at 38400 bit/s. Seeing 38400 again after the close shows the
    // saved settings were put back rather than left at the driver's 9600.
    const termios before = com1.Modes();
    ASSERT_EQ(cfgetospeed(&before), B38400);
    OpenBoth();
    for (const PseudoTerminal* pty : {&com1, &com2}) {
        const termios t = pty->Modes();
        EXPECT_EQ(cfgetospeed(&t), B9600);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(LockFree(*pty));
    }
    EXPECT_GT(ComHandle(0), 0);
    EXPECT_GT(ComHandle(1), 0);

    // Node 2 closes the ports node 1 opened.
    EXPECT_EQ(SerClosNode(0, 2), 0);
    EXPECT_EQ(ComHandle(0), 0);
    EXPECT_EQ(ComHandle(1), 0);
    for (const PseudoTerminal* pty : {&com1, &com2}) {
        const termios t = pty->Modes();
        EXPECT_EQ(cfgetospeed(&t), B38400);
        EXPECT_EQ(t.c_lflag, before.c_lflag);
        EXPECT_TRUE(LockFree(*pty));
    }

    // A second ClosNode has nothing to close: settings made since stay.
    termios changed = com1.Modes();
    // The speed is changed directly on the slave descriptor. If the second SerClosNode restored
    // anything, the speed would read 38400 or 9600 instead of 19200.
    cfsetspeed(&changed, B19200);
    ASSERT_EQ(tcsetattr(com1.SlaveFd(), TCSANOW, &changed), 0);
    EXPECT_EQ(SerClosNode(0, 1), 0);
    const termios t = com1.Modes();
    EXPECT_EQ(cfgetospeed(&t), B19200);
}

TEST_F(SerialTest, InitNodeOpensNothingUnlessTheNodeAndPortWaitForIt) {
    struct Case {
        const char* What;
        int32_t Simulate, Nsts, Psts0;
        int32_t Node;
        int Expected;
    } cases[] = {
        {"simulating host", 1, 4, 4, 1, 0},
        {"node ready, port configured", 0, 8, 4, 1, -1},
        {"node off", 0, 0, 4, 1, 0},
        {"node with an event", 0, 12, 4, 1, 0},
        {"port ready", 0, 4, 8, 1, 0},
        {"port off", 0, 4, 0, 1, 0},
        {"no such node", 0, 4, 4, 3, 0x2016101},
    };
    // All cases reuse port 0 of node 1. Only the case that opens closes it again, so each case
    // starts with ComHandle(0) at 0 and the lock free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        HostTab.Simulate = c.Simulate;
        NodeTab[1].Nsts = static_cast<uint32_t>(c.Nsts);
        NodeTab[1].Psts[0] = static_cast<uint32_t>(c.Psts0);
        const int r = SerInitNode(0, c.Node, 0);
        // Expected -1 marks the case that must open; every other case must return its code and
        // leave the port closed and unlocked.
        if (c.Expected >= 0) {
            EXPECT_EQ(r, c.Expected);
            EXPECT_EQ(ComHandle(0), 0);
            EXPECT_TRUE(LockFree(com1));
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_GT(ComHandle(0), 0) << "node 4 or 8 with its port at 4 opens";
            EXPECT_EQ(SerClosNode(0, 1), 0);
        }
    }
}

TEST_F(SerialTest, APortThatIsMissingOrHeldGivesTheInitCodeAtOnce) {
    // Missing device.
    setenv(platform::kSerialPortVariable[1], (Dir() + "/ttyUSB9").c_str(), 1);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(SerInitNode(0, 1, 1), 0x2016001);
    EXPECT_EQ(ComHandle(1), 0);

    // Held by another process.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child takes the lock on its own open of the device. The ready pipe makes the parent wait
    // until the lock is held, and the release pipe keeps it held until the parent's checks are
    // done.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(com1.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        (void)!read(release[0], &ok, 1);
        // _exit, so the child does not run the parent's gtest teardown or flush copies of its
        // buffers.
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    start = Clock::now();
    EXPECT_EQ(SerInitNode(0, 1, 0), 0x2016001);
    // A non-blocking lock is expected, so the init code comes back well within a second instead of
    // waiting on the holder.
    EXPECT_LT(MsSince(start), 1000) << "no wait for the holder";
    EXPECT_EQ(ComHandle(0), 0);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

    // Held by this process: port 0 of node 1 first, then port 0 of node 2.
    ASSERT_EQ(SerInitNode(0, 1, 0), 0);
    // Port 0 is shared by both nodes. Node 2's open finds node 1's handle still in ComHandle(0)
    // and fails with the init code, leaving that handle in place.
    const platform::SerialHandle held = ComHandle(0);
    EXPECT_EQ(SerInitNode(0, 2, 0), 0x2016001);
    EXPECT_EQ(ComHandle(0), held) << "the open handle is not overwritten";
}

TEST_F(SerialTest, ADeviceThatTakesNoSettingsFailsInitButKeepsItsHandleForClosNode) {
    const std::string file = Dir() + "/not-a-tty";
    WriteFile("not-a-tty", "");
    setenv(platform::kSerialPortVariable[0], file.c_str(), 1);
    // A regular file opens but takes no terminal settings. The init fails, yet the descriptor
    // stays in ComHandle(0), so only SerClosNode can release it.
    EXPECT_EQ(SerInitNode(0, 1, 0), 0x2016001);
    EXPECT_GT(ComHandle(0), 0);
    // The kept handle blocks any new open of port 0, so the retry fails the same way.
    EXPECT_EQ(SerInitNode(0, 1, 0), 0x2016001) << "still held by the first handle";
    EXPECT_EQ(SerClosNode(0, 1), 0);
    EXPECT_EQ(ComHandle(0), 0);
}

TEST_F(SerialTest, HandlesAreNeverZeroEvenWithStandardInputClosed) {
    const int savedIn = dup(0);
    ASSERT_GE(savedIn, 0);
    // With descriptor 0 closed, the lowest free descriptor is 0, which a plain open would return
    // for the port.
    close(0);
    const int r = SerInitNode(0, 1, 0);
    // Standard input is put back before any ASSERT can leave the test early without it.
    ASSERT_EQ(dup2(savedIn, 0), 0);
    close(savedIn);
    ASSERT_EQ(r, 0);
    // More than 2 is required, which is stricter than nonzero: the port gets none of the three
    // standard descriptor numbers.
    EXPECT_GT(ComHandle(0), 2);
    UnitTab[kNode1Port0].Usts = 0x54;
    Byte(kNode1Port0, 0) = 'q';
    EXPECT_EQ(SerSendData(0, 1, 0, 0, 0), 0);
    EXPECT_EQ(com1.OutputWith("q"), "q");
}

TEST_F(SerialTest, InitUnitClearsEveryChannelAndWantsAConfiguredUnit) {
    struct Case {
        const char* What;
        int32_t Simulate;
        uint32_t Usts;
        uint8_t ChanBytes, FragBytes;
        int Expected;
        int Cleared;  // channels whose bytes are 0 afterwards
    } cases[] = {
        {"configured", 0, 0x54, 1, 8, 0, 66},
        {"ready already", 0, 0x58, 1, 8, 0x201a001, 66},
        {"simulating host, any state", 1, 0x58, 1, 8, 0, 66},
        {"no channel size", 0, 0x54, 0, 8, 0x201a201, 0},
        {"fragments run out at channel 36", 0, 0x54, 1, 2, 0x201a301, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        HostTab.Simulate = c.Simulate;
        UnitRec& unit = UnitTab[kNode1Port1];
        // Filled with 0xAA so that any zero afterwards was written by SerInitUnit.
        std::memset(unit.Fragm, 0xAA, sizeof unit.Fragm);
        unit.Usts = c.Usts;
        unit.ChanBytes = c.ChanBytes;
        unit.FragBytes = c.FragBytes;
        // Node 1, port 1, unit 1 is record 33, kNode1Port1.
        EXPECT_EQ(SerInitUnit(0, 1, 1, 1), c.Expected);
        int cleared = 0;
        // Zeros are counted over all fragment positions. With 1-byte channels each cleared channel
        // adds exactly one, so 66 means channels 0 to 65.
        for (int f = 0; f < kFragCount; ++f)
            for (int b = 0; b < kFragPositions; ++b) cleared += unit.Fragm[f][b] == 0;
        EXPECT_EQ(cleared, c.Cleared);
        // No SerInitNode ran, so port 1 still being closed shows SerInitUnit did not open it.
        EXPECT_EQ(ComHandle(1), 0) << "nothing is sent to the device";
    }
    EXPECT_EQ(SerInitUnit(0, 3, 0, 0), 0x201a101);
}

TEST_F(SerialTest, SendDataWritesTheChannelsOneByte) {
    OpenBoth();
    // A CR and a zero byte are sent unchanged; SendData applies no text rules.
    Byte(kNode1Port1, 7) = kCr;
    Byte(kNode1Port1, 8) = 0x00;
    EXPECT_EQ(SerSendData(0, 1, 1, 1, 7), 0);
    EXPECT_EQ(SerSendData(0, 1, 1, 1, 8), 0);
    EXPECT_EQ(com2.OutputWith(std::string("\r\0", 2)), std::string("\r\0", 2));
    EXPECT_EQ(com1.Output(), "") << "port 1's unit goes to COM2 only";

    struct Case {
        const char* What;
        int32_t Node, Port;
        uint8_t ChanBytes;
        int Expected;
    } refusals[] = {
        {"2-byte channels", 1, 0, 2, 0x2036001},
        {"no channel size", 1, 0, 0, 0x2036201},
        {"no such node", 3, 0, 1, 0x2036101},
    };
    // A 2-byte channel is refused with the same code as a port that is not open, 0x2036001.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.What);
        UnitTab[kNode1Port0].ChanBytes = c.ChanBytes;
        EXPECT_EQ(SerSendData(0, c.Node, c.Port, 0, 1), c.Expected);
    }
    // ChanBytes is restored before the check, so a single m on COM1 proves no refusal wrote a
    // byte.
    UnitTab[kNode1Port0].ChanBytes = 1;
    Byte(kNode1Port0, 1) = 'm';
    EXPECT_EQ(SerSendData(0, 1, 0, 0, 1), 0);
    EXPECT_EQ(com1.OutputWith("m"), "m") << "the refusals wrote nothing";

    ASSERT_EQ(SerClosNode(0, 1), 0);
    EXPECT_EQ(SerSendData(0, 1, 0, 0, 1), 0x2036001) << "a port that is not open";
}

// The one test on the real clock: a silent device's time-out is real time.
TEST_F(SerialTest, TakeDataStoresTheByteOrFailsAfterTheTimeOutKeepingTheOldOne) {
    OpenBoth();
    // Bytes typed on the master side wait on the slave side until the driver reads them.
    com1.Type("Z");
    EXPECT_EQ(SerTakeData(0, 1, 0, 0, 4), 0);
    EXPECT_EQ(Byte(kNode1Port0, 4), 'Z');

    const Clock::time_point start = Clock::now();
    // Nothing is typed this time, so the take waits out its time-out.
    EXPECT_EQ(SerTakeData(0, 1, 0, 0, 4), 0x203a001) << "silent device";
    const int64_t ms = MsSince(start);
    // The window allows the driver's time-out, 110 ms per the text test below, plus slack for a
    // loaded machine.
    EXPECT_GE(ms, 105);
    EXPECT_LT(ms, 600);
    EXPECT_EQ(Byte(kNode1Port0, 4), 'Z') << "the channel keeps its byte";

    // No channel-size test: a 2-byte channel gets the byte as its low byte.
    UnitTab[kNode1Port1].ChanBytes = 2;
    Byte(kNode1Port1, 3) = 0;
    com2.Type("\x81");
    EXPECT_EQ(SerTakeData(0, 1, 1, 1, 3), 0);
    // Byte reads only the slot's first byte, so this checks where the received byte lands, not
    // what the second byte holds.
    EXPECT_EQ(Byte(kNode1Port1, 3), 0x81);

    ASSERT_EQ(SerClosNode(0, 1), 0);
    EXPECT_EQ(SerTakeData(0, 1, 0, 0, 4), 0x203a001) << "a port that is not open";
    EXPECT_EQ(SerTakeData(0, 3, 0, 0, 4), 0x203a101);
}

TEST_F(SerialTest, SendStriSendsUpToTheFirstCr) {
    OpenBoth();
    // Five bytes copy the terminating zero too; D stands after the CR and is never sent.
    std::memcpy(SendString, "AB\rD", 5);
    Byte(kNode1Port0, 3) = '?';
    EXPECT_EQ(SerSendStri(0, 1, 0, 0, 0), 0);
    EXPECT_EQ(com1.OutputWith("\r"), "AB\r");
    // Each character sent is also stored in the channel of its position, so channels 0 to 2 hold
    // A, B and CR, and channel 3 keeps its ?.
    EXPECT_EQ(Bytes(kNode1Port0, 0, 4), "AB\r?") << "D is not sent";

    // Without a CR, 65 characters go out, past the zero.
    std::memset(SendString, 0, sizeof SendString);
    std::memcpy(SendString, "XY", 2);
    // Sixty-five characters are positions 0 to 64: XY, 62 zeros, then E at position 64. F at
    // position 65 stays unsent.
    SendString[64] = 'E';
    SendString[65] = 'F';
    Byte(kNode1Port1, 65) = '?';
    EXPECT_EQ(SerSendStri(0, 1, 1, 1, 0), 0);
    std::string want = "XY" + std::string(62, '\0') + "E";
    EXPECT_EQ(com2.OutputWith("E"), want);
    EXPECT_EQ(Bytes(kNode1Port1, 0, 65), want);
    EXPECT_EQ(Byte(kNode1Port1, 65), '?') << "channel 65 carries no text";

    UnitTab[kNode1Port1].ChanBytes = 2;
    EXPECT_EQ(SerSendStri(0, 1, 1, 1, 0), 0x2036001);
    EXPECT_EQ(SerSendStri(0, 3, 1, 1, 0), 0x2036101);
}

TEST_F(SerialTest, TakeStriKeepsTheCrAndEndsTheText) {
    OpenBoth();
    // The W after the CR is left waiting on com1 for the later take.
    com1.Type("XY\rW");
    EXPECT_EQ(SerTakeStri(0, 1, 0, 0, 0), 0);
    // The CR is kept and a zero follows it.
    EXPECT_EQ(std::string(TakeString, 4), std::string("XY\r\0", 4));
    EXPECT_EQ(Bytes(kNode1Port0, 0, 3), "XY\r");

    // 65 characters without a CR: the text ends after them; the 66th waits.
    const std::string text(65, 'k');
    // Only 65 characters are read, so this CR stays waiting on com2.
    com2.Type(text + "\r");
    EXPECT_EQ(SerTakeStri(0, 1, 1, 1, 0), 0);
    EXPECT_EQ(std::string(TakeString), text);

    // Characters that do not come leave their channels' old bytes in the text,
    // and the text goes on: the W still waiting and one more character come,
    // the next two time out (real time, 110 ms each).
    std::memcpy(&Byte(kNode1Port0, 0), "??l\r", 4);
    com1.Type("o");
    EXPECT_EQ(SerTakeStri(0, 1, 0, 0, 0), 0) << "a live device's time-outs are no failure";
    // W and o fill channels 0 and 1. Channels 2 and 3 time out and keep l and CR, so the text ends
    // at that old CR.
    EXPECT_STREQ(TakeString, "Wol\r");

    EXPECT_EQ(SerTakeStri(0, 3, 0, 0, 0), 0x203a101);
}

// What SerClosNode did in another process: its result and the handles it left.
struct CloseOutcome {
    // The -1 defaults also come back from `got = {}`, so a child that failed before SerClosNode
    // reports -1 and never the expected code.
    int Result = -1;
    platform::SerialHandle Com1 = -1, Com2 = -1;
};

// Runs SerClosNode in a child process whose controlling terminal is
// `refusing`, with another process group of its session in the foreground:
// the device is live, but its terminal refuses the settings of a background
// group without a parent in its session (EIO), so they cannot be put back.
CloseOutcome ClosNodeInBackgroundOf(const PseudoTerminal& refusing) {
    CloseOutcome got;
    int out[2];
    if (pipe(out) != 0) return got;
    const pid_t child = fork();
    if (child == 0) {
        CloseOutcome o;
        int hold[2];
        const int tty = refusing.SlaveFd();
        // setsid leaves the child with no controlling terminal, which TIOCSCTTY then makes the
        // refusing device.
        if (setsid() >= 0 && ioctl(tty, TIOCSCTTY, 0) == 0 && pipe(hold) == 0) {
            const pid_t front = fork();
            if (front == 0) {
                setpgid(0, 0);
                // The front process keeps only the read end, so its read returns once the parent
                // closes the write end.
                close(hold[1]);
                char c = 0;
                (void)!read(hold[0], &c, 1);  // until the close is done
                _exit(0);
            }
            // Both processes call setpgid, so the group exists before tcsetpgrp whichever runs
            // first.
            setpgid(front, front);
            // With front in the foreground, the process calling SerClosNode is a background group
            // on its own terminal.
            if (front > 0 && tcsetpgrp(tty, front) == 0) {
                o.Result = SerClosNode(0, 1);
                o.Com1 = ComHandle(0);
                o.Com2 = ComHandle(1);
            }
            // Closing the write end releases front, which is then reaped.
            close(hold[1]);
            if (front > 0) waitpid(front, nullptr, 0);
        }
        (void)!write(out[1], &o, sizeof o);
        _exit(0);
    }
    close(out[1]);
    if (child > 0) {
        // A short read from a child that died resets every field to -1.
        if (read(out[0], &got, sizeof got) != static_cast<ssize_t>(sizeof got)) got = {};
        waitpid(child, nullptr, 0);
    }
    close(out[0]);
    return got;
}

// ClosNode still reports settings it could not put back. A device that has
// gone is closed all the same and the other port is closed as usual; a live
// device that refuses them stays open and ends the close.
TEST_F(SerialTest, ClosNodeClosesDevicesThatHaveGoneAndKeepsLiveOnesThatRefuse) {
    struct Case {
        const char* What;
        bool Gone[2];  // COM1, COM2 unplugged before the close
        int Refusing;  // the live port whose terminal refuses its settings, or -1
        bool Kept[2];  // the handles ClosNode leaves open
    } cases[] = {
        {"COM1 gone", {true, false}, -1, {false, false}},
        {"COM2 gone", {false, true}, -1, {false, false}},
        {"both gone", {true, true}, -1, {false, false}},
        {"COM1 live but refusing", {false, false}, 0, {true, true}},
        {"COM1 gone, COM2 live but refusing", {true, false}, 1, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PseudoTerminal dev[2];
        for (int p : {0, 1}) setenv(platform::kSerialPortVariable[p], dev[p].SlavePath().c_str(), 1);
        // Counted before the ports open. A hung-up master closes its descriptor, so a clean close
        // leaves fdsClosed less the number of unplugged devices; for example, both gone gives
        // fdsClosed - 2.
        const int fdsClosed = test::OpenDescriptors();
        OpenBoth();
        const platform::SerialHandle opened[2] = {ComHandle(0), ComHandle(1)};
        int unplugged = 0;
        for (int p : {0, 1}) {
            if (!c.Gone[p]) continue;
            dev[p].Hangup();
            ++unplugged;
        }

        CloseOutcome o;
        if (c.Refusing < 0) {
            o = {SerClosNode(0, 1), ComHandle(0), ComHandle(1)};
            EXPECT_EQ(test::OpenDescriptors(), fdsClosed - unplugged) << "nothing stays open";
        } else {
            o = ClosNodeInBackgroundOf(dev[c.Refusing]);
        }
        // Every case reports the close code, even when the gone devices were closed without
        // trouble.
        EXPECT_EQ(o.Result, 0x203b001);
        const platform::SerialHandle left[2] = {o.Com1, o.Com2};
        for (int p : {0, 1}) {
            SCOPED_TRACE(p == 0 ? "COM1" : "COM2");
            EXPECT_EQ(left[p], c.Kept[p] ? opened[p] : 0);
            if (c.Gone[p]) continue;
            const termios t = dev[p].Modes();
            EXPECT_EQ(cfgetospeed(&t), c.Kept[p] ? B9600 : B38400) << "restored if closed";
            // In the refusing cases the close ran in a forked child, so this process still holds
            // both ports and their locks until ResetSerialFamily below.
            if (c.Refusing < 0) {
                EXPECT_TRUE(LockFree(dev[p]));
            }
        }

        // The ports open again, on new devices in place of the gone ones.
        if (c.Refusing < 0) {
            PseudoTerminal fresh[2];
            for (int p : {0, 1}) {
                if (c.Gone[p]) {
                    setenv(platform::kSerialPortVariable[p], fresh[p].SlavePath().c_str(), 1);
                }
                EXPECT_EQ(SerInitNode(0, 1, p), 0);
                EXPECT_FALSE(LockFree(c.Gone[p] ? fresh[p] : dev[p]));
            }
        }
        // Each case's pseudo-terminals go out of scope here, so any handle left on them is
        // released first.
        ResetSerialFamily();
    }
}

// A changed port name between two opens does not lose the open handle.
TEST_F(SerialTest, InitNodeNeverOpensOverAHandleThatIsStillOpen) {
    ASSERT_EQ(SerInitNode(0, 1, 0), 0);
    const platform::SerialHandle held = ComHandle(0);
    PseudoTerminal other;
    setenv(platform::kSerialPortVariable[0], other.SlavePath().c_str(), 1);
    // Counted after the first open, so an extra open by either node would raise it.
    const int fds = test::OpenDescriptors();
    for (int32_t node : {1, 2}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(SerInitNode(0, node, 0), 0x2016001);
        EXPECT_EQ(ComHandle(0), held);
    }
    EXPECT_EQ(test::OpenDescriptors(), fds) << "nothing opened";
    EXPECT_TRUE(LockFree(other));

    // The kept handle still reaches its device, and closes as usual.
    Byte(kNode1Port0, 0) = 'k';
    EXPECT_EQ(SerSendData(0, 1, 0, 0, 0), 0);
    EXPECT_EQ(com1.OutputWith("k"), "k");
    EXPECT_EQ(SerClosNode(0, 1), 0);
    EXPECT_TRUE(LockFree(com1));
    // The port name is read at each open, so after the close the new variable takes effect.
    EXPECT_EQ(SerInitNode(0, 1, 0), 0) << "then the new name opens";
    EXPECT_FALSE(LockFree(other));
}

TEST_F(SerialTest, TextsOnADeviceThatHasGoneFailWithTheirCodes) {
    OpenBoth();
    std::memcpy(&Byte(kNode1Port0, 0), "???", 3);
    std::memcpy(&Byte(kNode1Port1, 0), "old\r", 4);
    std::memcpy(TakeString, "stale", 6);
    com1.Hangup();
    com2.Hangup();

    std::memcpy(SendString, "AB\r", 4);
    EXPECT_EQ(SerSendStri(0, 1, 0, 0, 0), 0x2036001);
    // Channel 0 now holds A: the first character is stored in its channel before its write fails,
    // and nothing after it is stored.
    EXPECT_EQ(Bytes(kNode1Port0, 0, 3), "A??") << "the text stops at the first character";

    EXPECT_EQ(SerTakeStri(0, 1, 1, 1, 0), 0x203a001);
    // The text is emptied even though no character arrived, unlike the live-device time-outs,
    // which keep old bytes.
    EXPECT_STREQ(TakeString, "") << "no character came";
    EXPECT_EQ(Bytes(kNode1Port1, 0, 4), "old\r") << "the channels keep their bytes";
}
}  // namespace
}  // namespace tavrin
