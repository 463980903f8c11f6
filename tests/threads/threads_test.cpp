// Several host threads calling the engine's exports at once. Built once more
// with ThreadSanitizer by scripts/test, where any unguarded access to the
// engine's tables is reported. Every call's result must equal what the same
// call gives when one thread makes all the calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tavrin.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

constexpr int kIterations = 60;
constexpr int32_t kNone = 99;

// Everything a call hands back, as one comparable line.
using Results = std::vector<std::string>;

std::string Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                    int32_t data) {
    float value = 0;
    uint32_t status = 0;
    int32_t error = 0;
    const int32_t r = SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &value, &status, &error);
    return std::to_string(code) + ":" + std::to_string(r) + "/" + std::to_string(error) + "/" +
           std::to_string(value) + "/" + std::to_string(status);
}

// Reads of single channels: each is taken from the device, then read back.
void DataRequests(Results* out) {
    for (int i = 0; i < kIterations; ++i) {
        const int32_t unit = i % 2, chan = i % 4;
        out->push_back(Request(56, 0, 0, 0, unit, chan, 0));  // TakeData
        out->push_back(Request(60, 0, 0, 0, unit, chan, 0));  // ReadData
    }
}

// Channel scans and snapshots of every channel. (The channels of a snapshot
// are read from the reply of the process's last request, which another thread's
// request may replace, so they are not read here.)
void Scans(Results* out) {
    for (int i = 0; i < kIterations / 4; ++i) {
        out->push_back(Request(128, 0, kNone, kNone, kNone, kNone, 76));  // SystStat: one scan
        out->push_back(Request(144, 100, 100, 100, 100, 100, 0));         // ReadAll
    }
}

// Error texts, conversions and reloads of the configuration.
void TextsAndReloads(Results* out) {
    for (int i = 0; i < kIterations; ++i) {
        char text[TAVRIN_TEXT_BUFFER_BYTES] = {};
        GetErrorStrings_D(0xa4501, i, 2, text);
        out->push_back(text);
        float value = 0;
        int32_t cls = 0;
        RawToPhysLimits_D(100 + i, 0, 11, 0.0f, 2.0f, 0.0f, 1.0f, 0.0f, 999999.9f, 5000.0f, 1,
                          &value, &cls);
        out->push_back(std::to_string(value) + "/" + std::to_string(cls));
        if (i % 10 == 0) out->push_back(Request(16, 0, 0, 0, 0, 0, 0));  // InitHost
    }
}

class EngineThreads : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // A simulated system whose state a reload brings back as it was: nodes,
        // ports, units and channels are configured ready, and every reading is 0
        // (nominal 0), well inside its limits, so no interleaving changes a result.
        ConfigWriter cfg;
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 0;
        cfg.Node({.Node = 0, .Nsts = 0x8, .Port0 = {"CAN0", 0x8, 125000}, .Port1 = {"CAN1", 0x8}});
        for (int32_t u = 0; u < 2; ++u) {
            auto unit = cfg.Unit({.Port = 0, .Unit = u, .Usts = 0x48});
            cfg.Chans(unit, 0, 4, {.Csts = 0x48, .Formula = 11, .LimitNo = 1});
        }
        cfg.Limit(1, -20, -10, 0, 10, 20);
        cfg.Write();
        ASSERT_EQ(Request(128, 0, kNone, kNone, kNone, kNone, 8).substr(0, 9), "128:0/0/0");
    }
};

TEST_F(EngineThreads, ConcurrentCallsGiveWhatOneThreadGets) {
    using Work = void (*)(Results*);
    const Work work[] = {DataRequests, Scans, TextsAndReloads};

    Results alone[3];
    for (int t = 0; t < 3; ++t) work[t](&alone[t]);

    for (int round = 0; round < 3; ++round) {
        Results together[3];
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) threads.emplace_back(work[t], &together[t]);
        for (std::thread& th : threads) th.join();
        for (int t = 0; t < 3; ++t) {
            ASSERT_EQ(together[t].size(), alone[t].size());
            for (size_t i = 0; i < alone[t].size(); ++i) {
                EXPECT_EQ(together[t][i], alone[t][i]) << "thread " << t << " call " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::test
