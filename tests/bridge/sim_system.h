// The system most bridge tests run on: a simulated host with one unit of 66
// writable, periodic one-byte channels on port 0 of node 0, brought up to
// units ready through the engine instance the bridge uses.
#pragma once

#include <cstdint>

#include "tests/bridge/bridge_host.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

class BridgeSimTest : public TempDirTest {
  protected:
    static constexpr int32_t kSimUnit = 2;

    void SetUp() override {
        TempDirTest::SetUp();
        ConfigWriter cfg;
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 0;
        cfg.Node({.Node = 0});
        auto unit = cfg.Unit({.Port = 0, .Unit = kSimUnit, .Usts = 0x54});
        cfg.Chans(unit, 0, 66, {.Csts = 0x54, .Formula = 11, .LimitNo = 1});
        cfg.Limit(1, -1000, -500, 0, 500, 1000);
        cfg.Write();
        ASSERT_EQ(Engine(0, 100, 100, 100, 100, 16, 0), 0);  // InitHost
        ASSERT_EQ(Engine(0, 99, 99, 99, 99, 128, 8), 0);     // SystStat: units ready
    }

    // One request straight to the engine instance the bridge uses.
    int32_t Engine(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t code,
                   int32_t d = 0, float* value = nullptr, uint32_t* status = nullptr) {
        return host.EngineRequest(h, n, p, u, c, code, d, value, status);
    }

    BridgeHost host;
};

}  // namespace tavrin::test
