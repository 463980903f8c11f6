// A control script of the SCADA system on a host that does not simulate: it
// drives a serial device through the bridge's SetGetByAddress_C, which asks the
// engine's SetGetByAddress_D; the device is a pseudo-terminal named by the
// port's environment variable.
#include <termios.h>

#include <cstdlib>

#include "platform/serial/serial_port.h"
#include "tests/bridge/bridge_host.h"
#include "tests/support/config_writer.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

using EngineSetGet = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                 int32_t*, float*, uint32_t*, int32_t*);

constexpr int32_t kInitHost = 16, kSystStat = 128, kReadStat = 44, kSendData = 52,
                  kTakeData = 56;

class SerialScriptTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        setenv(platform::kSerialPortVariable[0], device.SlavePath().c_str(), 1);
        ConfigWriter cfg;
        cfg.Host.Simulate = 0;
        cfg.Node({.Node = 1,
                  .Manf = "IBM_PC",
                  .Prod = "PC_SP",
                  .Port0 = {"COM1", 0x4, 9600},
                  .Port1 = {"COM2", 0x0, 9600}});
        auto meter =
            cfg.Unit({.Node = 1, .Port = 0, .Unit = 0, .Manf = "IBM_SP", .Prod = "SP_DEV",
                      .Usts = 0x54});
        cfg.Chans(meter, 0, 66, {.Csts = 0x54, .Formula = 11, .LimitNo = 1});
        cfg.Limit(1, 0, 10, 100, 200, 250);
        cfg.Write();
        engine = reinterpret_cast<EngineSetGet>(host.Symbol("SetGetByAddress_D"));
        ASSERT_NE(engine, nullptr);
    }

    // One script line: SetGetByAddress_C with its seven integers; the value it appends.
    float Script(int32_t n, int32_t p, int32_t u, int32_t c, int32_t code, int32_t data) {
        DynVar in, out;
        AddInts(in, {0, n, p, u, c, code, data});
        EXPECT_EQ(host.Call("SetGetByAddress_C", in, out), 1);
        EXPECT_EQ(out.size(), 1u);
        return out.size() == 1 ? static_cast<float>(FloatAt(out, 0)) : -1.0f;
    }
    // The same request straight to the engine, for its error and status.
    int32_t Engine(int32_t c, int32_t code, uint32_t* status) {
        int32_t h = 0, n = 1, p = 0, u = 0, d = 0, e = 0;
        float v = 0;
        int32_t r = engine(&h, &n, &p, &u, &c, &code, &d, &v, status, &e);
        EXPECT_EQ(r, e);
        return r;
    }

    PseudoTerminal device;
    BridgeHost host;
    EngineSetGet engine = nullptr;
};

TEST_F(SerialScriptTest, WritesAndReadsASerialUnitThroughTheRequestPath) {
    Script(100, 100, 100, 100, kInitHost, 0);
    Script(99, 99, 99, 99, kSystStat, 8);
    const termios open = device.Modes();
    EXPECT_EQ(cfgetospeed(&open), B9600) << "the port opened with the system";
    EXPECT_EQ(open.c_lflag & ICANON, 0u);

    Script(1, 0, 0, 5, kSendData, 'A');
    Script(1, 0, 0, 6, kSendData, '\r');
    EXPECT_EQ(device.OutputWith("\r"), "A\r");

    device.Type("z");
    EXPECT_EQ(Script(1, 0, 0, 7, kTakeData, 0), static_cast<float>('z'));

    // The device says nothing: the reading fails and the channel is not measured.
    uint32_t status = 0;
    EXPECT_EQ(Engine(7, kTakeData, &status), 0x203a001);
    EXPECT_EQ(Engine(7, kReadStat, &status), 0);
    EXPECT_EQ(status & 0x3, 3u);

    Script(99, 99, 99, 99, kSystStat, 0);
    const termios closed = device.Modes();
    EXPECT_EQ(cfgetospeed(&closed), B38400) << "the port's own settings are back";
    EXPECT_NE(closed.c_lflag & ICANON, 0u);
}

}  // namespace
}  // namespace tavrin::test
