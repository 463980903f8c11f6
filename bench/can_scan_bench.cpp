// The CAN path's own cost: a full channel scan of one CANopen I/O node's 64
// analogue channels on a real (not simulated) host, the node emulated on the
// virtual bus, measured against one CAN frame time at 1 Mbit/s (111 us).
//
// The engine runs on the manual clock, so its pauses cost nothing. The eight
// entry points of the CAN driver library and the stand-in's own length query
// are wrapped at link time
// (-Wl,--wrap): the time spent inside them (the driver stand-in, its journal,
// the virtual bus and the emulated node, all of which stand in for the driver
// and the hardware) is taken off, leaving the engine's and the access layer's
// and back end's own time. The two clock reads of each wrapped call fall half
// on either side, so the figures are a little high.
//
// Counters:
//   reads_per_scan       CAN frames the scan reads: one read of the node's last
//                        analogue frame per scan step that reads a channel.
//   bus_frames_per_scan  frames on the bus: the SYNC frames and the node's answers.
//   us_per_read, pct_of_frame_per_read   own time per frame read, and its share
//                        of the frame time: the figure for the 1 % target.
//   us_per_bus_frame, pct_of_frame_per_bus_frame   own time per frame on the
//                        bus. The node sends one channel per SYNC frame and the
//                        scan repeats the SYNC only every second full pass over
//                        the channels (after its first 5 s), re-reading the last
//                        frame in between, so this figure counts those waiting
//                        passes (and the first 5 s, whose length in steps is set
//                        by the manual clock's step per read) against each frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "platform/nican/nican.h"
#include "tavrin.h"
#include "tests/support/canopen_node.h"
#include "tests/support/config_writer.h"
#include "tests/support/export_request.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 111e-6;
constexpr int kChannels = 64;

// Time spent inside the driver library, and its reads.
Clock::duration gInside{};
uint64_t gReads = 0;

class Inside {
  public:
    Inside() : start_(Clock::now()) {}
    ~Inside() { gInside += Clock::now() - start_; }

  private:
    Clock::time_point start_;
};

}  // namespace

extern "C" {
uint32_t __real_ncConfig(const char*, uint32_t, const uint32_t*, const uint32_t*);
uint32_t __real_ncOpenObject(const char*, uint32_t*);
uint32_t __real_ncCloseObject(uint32_t);
uint32_t __real_ncWrite(uint32_t, uint32_t, const void*);
uint32_t __real_ncRead(uint32_t, uint32_t, void*);
uint32_t __real_ncWaitForState(uint32_t, uint32_t, uint32_t, uint32_t*);
uint32_t __real_ncGetAttribute(uint32_t, uint32_t, uint32_t, void*);
uint32_t __real_ncAction(uint32_t, uint32_t, uint32_t);
uint32_t __real_ncGetLastReadLength(uint32_t, uint32_t*);

uint32_t __wrap_ncConfig(const char* n, uint32_t c, const uint32_t* i, const uint32_t* v) {
    Inside t;
    return __real_ncConfig(n, c, i, v);
}
uint32_t __wrap_ncOpenObject(const char* n, uint32_t* h) {
    Inside t;
    return __real_ncOpenObject(n, h);
}
uint32_t __wrap_ncCloseObject(uint32_t h) {
    Inside t;
    return __real_ncCloseObject(h);
}
uint32_t __wrap_ncWrite(uint32_t h, uint32_t s, const void* d) {
    Inside t;
    return __real_ncWrite(h, s, d);
}
uint32_t __wrap_ncRead(uint32_t h, uint32_t s, void* d) {
    Inside t;
    ++gReads;
    return __real_ncRead(h, s, d);
}
uint32_t __wrap_ncWaitForState(uint32_t h, uint32_t d, uint32_t t, uint32_t* s) {
    Inside in;
    return __real_ncWaitForState(h, d, t, s);
}
uint32_t __wrap_ncGetAttribute(uint32_t h, uint32_t i, uint32_t s, void* v) {
    Inside t;
    return __real_ncGetAttribute(h, i, s, v);
}
uint32_t __wrap_ncAction(uint32_t h, uint32_t o, uint32_t p) {
    Inside t;
    return __real_ncAction(h, o, p);
}
uint32_t __wrap_ncGetLastReadLength(uint32_t h, uint32_t* l) {
    Inside t;
    return __real_ncGetLastReadLength(h, l);
}
}

namespace {

using tavrin::test::Request;
using tavrin::test::ScansFinished;

std::unique_ptr<tavrin::test::EmulatedCanopenNode> gNode;

// One "KAVRA" "VORQ" unit (node id 5) on CAN0 with its 64 analogue channels
// periodic, brought up with SystStat 8 on the manual clock.
void BringUpNode() {
    if (gNode) return;
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "tavrin-can-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
        std::perror("tavrin bench: temporary directory");
        std::exit(1);
    }
    tavrin::platform::UseManualClock({2026, 1, 1, 0, 0, 0, 0});
    // The client waits on the clock without sleeping: let every read move it.
    tavrin::platform::SetManualClockStepPerRead(1);
    tavrin::test::ConfigWriter cfg;
    cfg.Host.TimeoutSec = 60;  // one request waits up to 30 s: one whole scan
    tavrin::test::NodeConfig node{.Node = 0};
    node.Port0.Baud = 1000000;
    node.Port1.Psts = 0;
    cfg.Node(node);
    auto unit = cfg.Unit({.Port = 0,
                          .Unit = 0,
                          .Manf = "KAVRA",
                          .Prod = "VORQ",
                          .Iden = 5,
                          .Usts = 0x54,
                          .ChanBytes = 2,
                          .FragBytes = 8,
                          .FullScale = 5000});
    cfg.Chans(unit, 0, 1, {.Csts = 0x54, .Formula = 12});
    cfg.Chans(unit, 1, kChannels - 1, {.Csts = 0x44, .Formula = 12});
    cfg.Chans(unit, 64, 2, {.Csts = 0x54});
    cfg.Limit(1, 100, 500, 2500, 4000, 4500);
    cfg.Write();
    gNode = std::make_unique<tavrin::test::EmulatedCanopenNode>(0, 5);
    for (int c = 0; c < kChannels; ++c)
        gNode->SetReading(c, static_cast<uint16_t>(20000 + 300 * c));
    if (int32_t r = Request(128, 0, 99, 99, 99, 99, 8).Error) {
        std::fprintf(stderr, "tavrin bench: SystStat 8 failed with %xh\n",
                     static_cast<unsigned>(r));
        std::exit(1);
    }
}

// SystStat 76 requests until one scan cycle has ended.
bool ScanOnce() {
    const uint32_t before = ScansFinished();
    for (int request = 0; request < 100; ++request) {
        int32_t r = Request(128, 0, 99, 99, 99, 99, 76).Error;
        if (r != 0 && r != 0x10002) return false;
        if (ScansFinished() != before) return true;
    }
    return false;
}

void BM_CanopenNodeScan(benchmark::State& state) {
    BringUpNode();
    Clock::duration total{};
    uint64_t reads = 0, busFrames = 0, scans = 0;
    for (auto _ : state) {
        const int syncs = gNode->SyncCount(), answers = gNode->AnalogueFramesSent();
        const uint64_t readsBefore = gReads;
        gInside = {};
        const auto start = Clock::now();
        if (!ScanOnce()) {
            state.SkipWithError("the scan did not end");
            break;
        }
        total += Clock::now() - start - gInside;
        reads += gReads - readsBefore;
        busFrames += static_cast<uint64_t>(gNode->SyncCount() - syncs) +
                     static_cast<uint64_t>(gNode->AnalogueFramesSent() - answers);
        ++scans;
    }
    if (scans == 0) return;
    const double own = std::chrono::duration<double>(total).count();
    const double perRead = own / static_cast<double>(reads);
    const double perBusFrame = own / static_cast<double>(busFrames);
    state.counters["reads_per_scan"] = static_cast<double>(reads) / scans;
    state.counters["bus_frames_per_scan"] = static_cast<double>(busFrames) / scans;
    state.counters["us_per_read"] = perRead * 1e6;
    state.counters["pct_of_frame_per_read"] = perRead / kFrameSeconds * 100;
    state.counters["us_per_bus_frame"] = perBusFrame * 1e6;
    state.counters["pct_of_frame_per_bus_frame"] = perBusFrame / kFrameSeconds * 100;
}
BENCHMARK(BM_CanopenNodeScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
