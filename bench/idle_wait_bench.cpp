// What waiting costs: the CPU time over the wall time of requests that wait,
// on the real clock.
//
//   (a) SystStat 76 on a simulated system that is down: nothing can happen, the
//       client waits out its time-out (more than half the host time-out).
//   (b) One scan cycle of the CANopen example system (examples/canopen) with
//       its two emulated nodes on the virtual bus: the nodes send one channel a
//       SYNC frame, so the cycle is mostly waiting for its SYNC repeats; the
//       cycle's wall time and its SYNC frames are printed beside the CPU share.
//
// The share is of one core: 100 % means the process kept a core busy all along.
// The emulated nodes run inside the process, so their work counts too. A loop
// of bare 1 ms sleeps is measured first: what the machine itself charges for
// waking a process up about a thousand times a second, the floor of (a).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/canopen_node.h"
#include "tests/support/config_writer.h"
#include "tests/support/export_request.h"

namespace {

namespace fs = std::filesystem;
using tavrin::test::Reply;
using tavrin::test::Request;
using tavrin::test::ScansFinished;
using tavrin::test::SystStat;

constexpr int32_t kClientTimeout = 0x10002;

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall and CPU time of what happens between Start and Stop.
class Stopwatch {
  public:
    Stopwatch() : wall_(Seconds(CLOCK_MONOTONIC)), cpu_(Seconds(CLOCK_PROCESS_CPUTIME_ID)) {}
    double Wall() const { return Seconds(CLOCK_MONOTONIC) - wall_; }
    double Cpu() const { return Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_; }

  private:
    double wall_, cpu_;
};

void PrintShare(const char* what, double wall, double cpu) {
    std::printf("%s\n    wall %.3f s, CPU %.3f s: %.2f %% of a core\n", what, wall, cpu,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
}

void EnterFreshDirectory(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
        std::perror("tavrin bench: temporary directory");
        std::exit(1);
    }
}

// The floor: nothing but 1 ms sleeps for 2 s.
void BareSleeps() {
    Stopwatch watch;
    while (watch.Wall() < 2.0) {
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
    PrintShare("(0) bare 1 ms sleeps, for comparison", watch.Wall(), watch.Cpu());
}

// (a) A simulated host whose system has not come up: InitHost only.
void WaitOnASystemThatIsDown() {
    EnterFreshDirectory("tavrin-idle-bench");
    tavrin::test::ConfigWriter cfg;
    cfg.Host.Simulate = 1;
    cfg.Host.TimeoutSec = 5;
    cfg.Node({.Node = 0});
    auto unit = cfg.Unit({.Port = 0, .Unit = 0, .Usts = 0x54});
    cfg.Chans(unit, 0, 4, {.Csts = 0x54});
    cfg.Write();
    if (Reply r = Request(16, 0, 100, 100, 100, 100, 0); r.Error != 0) {
        std::fprintf(stderr, "tavrin bench: InitHost failed with %xh\n",
                     static_cast<unsigned>(r.Error));
        std::exit(1);
    }
    Stopwatch watch;
    Reply r = SystStat(76);
    const double wall = watch.Wall(), cpu = watch.Cpu();
    std::printf("(a) SystStat 76 on a simulated system that is down (host time-out 5 s): %xh\n",
                static_cast<unsigned>(r.Error));
    PrintShare("    the client's wait until its time-out", wall, cpu);
}

// (b) The CANopen example system, brought up, then one scan cycle.
void ScanTheCanopenExample(const fs::path& example) {
    EnterFreshDirectory("tavrin-canopen-bench");
    for (const auto& entry : fs::directory_iterator(example)) {
        fs::copy(entry.path(), fs::current_path() / entry.path().filename());
    }
    tavrin::test::EmulatedCanopenNode node5(0, 5), node6(0, 6);
    tavrin::test::LoadReadings("Emu_Node.txt", {&node5, &node6});
    std::printf("(b) the CANopen example: bringing the system up (the nodes' start-up pauses)\n");
    std::fflush(stdout);
    if (Reply r = SystStat(8); r.Error != 0) {
        std::fprintf(stderr, "tavrin bench: SystStat 8 failed with %xh\n",
                     static_cast<unsigned>(r.Error));
        std::exit(1);
    }
    const uint32_t scansBefore = ScansFinished();
    const int syncsBefore = node5.SyncCount();
    int requests = 0;
    Reply r{};
    Stopwatch watch;
    do {
        r = SystStat(76);
        ++requests;
    } while (r.Error == kClientTimeout && requests < 60 && ScansFinished() == scansBefore);
    const double wall = watch.Wall(), cpu = watch.Cpu();
    if (ScansFinished() == scansBefore) {
        std::fprintf(stderr, "tavrin bench: the scan cycle did not end (%xh)\n",
                     static_cast<unsigned>(r.Error));
        std::exit(1);
    }
    std::printf("    one scan cycle: %d SystStat 76 requests, %d SYNC frames\n", requests,
                node5.SyncCount() - syncsBefore);
    PrintShare("    the scan cycle", wall, cpu);
    SystStat(0);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path example = argc > 1 ? fs::path(argv[1]) : fs::path(TAVRIN_CANOPEN_EXAMPLE);
    if (!fs::exists(example / "Cnf_Syst.txt")) {
        std::fprintf(stderr, "usage: %s [CANOPEN_EXAMPLE_FOLDER]\n", argv[0]);
        return 2;
    }
    BareSleeps();
    // Each part in a process of its own: the engine's tables are process-wide.
    int failed = 0;
    for (int part = 0; part < 2; ++part) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            if (part == 0) {
                WaitOnASystemThatIsDown();
            } else {
                ScanTheCanopenExample(fs::absolute(example));
            }
            std::fflush(stdout);
            std::_Exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
