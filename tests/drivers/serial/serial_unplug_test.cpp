// A serial node on a host that does not simulate, driven through requests:
// devices unplugged while the system runs, or a start that fails on a port,
// the system closed, and opened again on new devices; and a running system
// that an InitHost closes, opened again by SystStat 8. COM1 and COM2 are
// pseudo-terminals; closing a master side unplugs its device (the slave side
// hangs up).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "drivers/serial/serial.h"
#include "tests/drivers/serial/open_descriptors.h"
#include "tests/support/config_writer.h"
#include "tests/support/export_request.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using test::PseudoTerminal;

constexpr int32_t kInitHost = 16, kSendData = 52, kTakeData = 56, kClosNode = 84;

class SerialUnplugTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test::ConfigWriter cfg;
        cfg.Host.Simulate = 0;
        cfg.Node({.Node = 1,
                  .Manf = "IBM_PC",
                  .Prod = "PC_SP",
                  .Port0 = {"COM1", 0x4, 9600},
                  .Port1 = {"COM2", 0x4, 9600}});
        for (int32_t p : {0, 1}) {
            auto unit = cfg.Unit({.Node = 1,
                                  .Port = p,
                                  .Unit = p,
                                  .Manf = "IBM_SP",
                                  .Prod = "SP_DEV",
                                  .Usts = 0x54});
            cfg.Chans(unit, 0, 66, {.Csts = 0x54, .Formula = 11, .LimitNo = 1});
        }
        cfg.Limit(1, 0, 10, 100, 200, 250);
        cfg.Write();
    }
    void TearDown() override {
        ResetSerialFamily();
        TempDirTest::TearDown();
    }

    static void UsePorts(const PseudoTerminal (&dev)[2]) {
        for (int p : {0, 1})
            setenv(platform::kSerialPortVariable[p], dev[p].SlavePath().c_str(), 1);
    }
    // A byte sent to each device and one taken from it, through the requests.
    static void ExpectBothPortsSendAndTake(PseudoTerminal (&dev)[2]) {
        for (int p : {0, 1}) {
            const char sent = static_cast<char>('a' + p);
            EXPECT_EQ(test::Request(kSendData, 0, 1, p, p, 0, sent).Error, 0);
            EXPECT_EQ(dev[p].OutputWith(std::string(1, sent)), std::string(1, sent));
            dev[p].Type("x");
            const test::Reply r = test::Request(kTakeData, 0, 1, p, p, 1, 0);
            EXPECT_EQ(r.Error, 0) << "port " << p;
            EXPECT_FLOAT_EQ(r.Value, 'x') << "port " << p;
        }
    }
    // Whether the port's device is open here: held, at the system's 9600 bit/s.
    static bool HeldAt9600(const PseudoTerminal& pty) {
        int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) close(fd);
        const termios t = pty.Modes();
        return held && cfgetospeed(&t) == B9600;
    }
};

// Every case runs after the ones before it in this one process, so a port or
// descriptor that one of them left behind would show in the next.
TEST_F(SerialUnplugTest, UnpluggedDevicesCloseAndTheSystemOpensAgainOnNewOnes) {
    struct Case {
        const char* What;
        bool Gone[2];     // COM1, COM2 unplugged while the system runs
        bool ByClosNode;  // closed by ClosNode of node 1 first, then SystStat 0
    } cases[] = {
        {"COM1 unplugged, ClosNode, SystStat 0", {true, false}, true},
        {"COM2 unplugged, ClosNode, SystStat 0", {false, true}, true},
        {"both unplugged, ClosNode, SystStat 0", {true, true}, true},
        {"COM1 unplugged, SystStat 0", {true, false}, false},
        {"COM2 unplugged, SystStat 0", {false, true}, false},
        {"both unplugged, SystStat 0", {true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PseudoTerminal old[2], fresh[2];
        UsePorts(old);
        ASSERT_EQ(test::SystStat(8).Error, 0);
        for (int p : {0, 1}) ASSERT_TRUE(HeldAt9600(old[p]));
        for (int p : {0, 1}) {
            if (c.Gone[p]) old[p].Hangup();
        }
        const int fdsBefore = test::OpenDescriptors();

        if (c.ByClosNode) {
            EXPECT_EQ(test::Request(kClosNode, 0, 1, 99, 99, 99, 0).Error, 0x203b001);
            EXPECT_EQ(test::SystStat(0).Error, 0) << "nothing is left to close";
        } else {
            EXPECT_EQ(test::SystStat(0).Error, 0x203b001);
        }
        EXPECT_EQ(ComHandle(0), 0);
        EXPECT_EQ(ComHandle(1), 0);
        EXPECT_EQ(test::OpenDescriptors(), fdsBefore - 4) << "both ports and their timers closed";
        for (int p : {0, 1}) {
            if (c.Gone[p]) continue;
            const termios t = old[p].Modes();
            EXPECT_EQ(cfgetospeed(&t), B38400) << "the live device's settings are back";
        }

        UsePorts(fresh);
        EXPECT_EQ(test::SystStat(8).Error, 0);
        for (int p : {0, 1}) EXPECT_TRUE(HeldAt9600(fresh[p])) << "port " << p << " open again";
        EXPECT_EQ(test::OpenDescriptors(), fdsBefore) << "the new ports in place of the old";

        EXPECT_EQ(test::SystStat(0).Error, 0);
    }
}

// A start that fails on a port keeps what it opened before (COM1, or a handle
// on a device that took no settings); the system's close finds nothing to do,
// as the level is 0, and the next start closes those handles before it reads
// the node file again.
TEST_F(SerialUnplugTest, AFailedStartIsRetriedOnNewDevices) {
    PseudoTerminal com1, com2;
    const std::string missing = Dir() + "/ttyMissing";
    struct Case {
        const char* What;
        std::string Path[2];  // COM1, COM2 at the failing start
        bool Left[2];         // the handles the failed start leaves open
    } cases[] = {
        {"COM2 missing", {com1.SlavePath(), missing}, {true, false}},
        {"COM2 the same device as COM1", {com1.SlavePath(), com1.SlavePath()}, {true, false}},
        {"COM1 the null device", {"/dev/null", com2.SlavePath()}, {true, false}},
        {"COM2 the null device", {com1.SlavePath(), "/dev/null"}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PseudoTerminal fresh[2];
        const int fdsBefore = test::OpenDescriptors();
        for (int p : {0, 1}) setenv(platform::kSerialPortVariable[p], c.Path[p].c_str(), 1);
        EXPECT_EQ(test::SystStat(8).Error, 0x2016001);
        for (int p : {0, 1}) EXPECT_EQ(ComHandle(p) != 0, c.Left[p]) << "port " << p;
        EXPECT_EQ(test::SystStat(0).Error, 0);

        UsePorts(fresh);
        ASSERT_EQ(test::SystStat(8).Error, 0);
        for (int p : {0, 1}) EXPECT_TRUE(HeldAt9600(fresh[p])) << "port " << p;
        ExpectBothPortsSendAndTake(fresh);

        EXPECT_EQ(test::SystStat(0).Error, 0);
        EXPECT_EQ(test::OpenDescriptors(), fdsBefore) << "every port and timer closed";
    }
}

// InitHost on a running system closes both ports and reloads the states
// (the level stays 8); SystStat 8 opens them again without reloading.
TEST_F(SerialUnplugTest, InitHostWhileRunningThenSystStat8OpensBothPortsAgain) {
    PseudoTerminal dev[2];
    UsePorts(dev);
    const int fdsBefore = test::OpenDescriptors();
    ASSERT_EQ(test::SystStat(8).Error, 0);
    EXPECT_EQ(test::Request(kInitHost, 0, 99, 99, 99, 99, 0).Error, 0);
    EXPECT_EQ(ComHandle(0), 0);
    EXPECT_EQ(ComHandle(1), 0);

    EXPECT_EQ(test::SystStat(8).Error, 0);
    for (int p : {0, 1}) EXPECT_TRUE(HeldAt9600(dev[p])) << "port " << p;
    ExpectBothPortsSendAndTake(dev);
    EXPECT_EQ(test::SystStat(0).Error, 0);
    EXPECT_EQ(test::OpenDescriptors(), fdsBefore) << "every port and timer closed";
}

}  // namespace
}  // namespace tavrin
