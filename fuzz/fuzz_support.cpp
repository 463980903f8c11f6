/*
 * Sets up the process that every fuzz target runs in and builds the configuration system the
 * targets load. EnterTempDir moves the process into a private temporary directory, removes that
 * directory at exit, points the serial port variables at paths that never exist, and fixes the
 * clock. Repeated calls do nothing. FixtureSystem describes the fixture through a ConfigWriter,
 * and FixtureFiles renders it as named file texts for the targets to write.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/model/config_files.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "platform/serial/serial_port.h"

namespace tavrin::fuzz {

namespace {
// An empty path means EnterTempDir has not run yet; RemoveTempDir reads the same path at exit.
std::string tempDir;
void RemoveTempDir() {
    // The error_code overload keeps a failed removal at exit from throwing.
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
}
}  // namespace

void EnterTempDir() {
    if (!tempDir.empty()) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in tmpl's own buffer, so tmpl then names the created directory;
    // on failure, files written later would land in the starting directory, so the run stops
    // instead.
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
    tempDir = tmpl;
    std::atexit(RemoveTempDir);
    // An input never reaches the machine's own serial ports.
    for (const char* variable : platform::kSerialPortVariable) {
        // Each variable gets a path like "<tempDir>/no-<variable>", which nothing ever creates.
        setenv(variable, (tempDir + "/no-" + variable).c_str(), 1);
    }
    platform::UseManualClock(platform::TimeOfDay{2026, 12, 15, 10, 30, 45, 0});
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    // Aborting rather than returning lets libFuzzer keep the input that broke the promise.
    std::abort();
}

test::ConfigWriter FixtureSystem(int32_t simulate) {
    test::ConfigWriter cfg;
    cfg.Syst.HistScanMax = 3;
    cfg.Syst.HistErrorMax = 4;
    cfg.Host.Simulate = simulate;
    cfg.Host.SimDelay = 0;
    cfg.Node({.Node = 0});
    cfg.Node({.Node = 1, .Manf = "IBM_PC", .Prod = "PC_SP", .Port0 = {"COM1"}, .Port1 = {"COM2"}});

    auto xio = cfg.Unit({.Port = 0, .Unit = 3, .Manf = "Trunvalex", .Prod = "XIO-A"});
    cfg.Chans(xio, 0, 8, {.Csts = 0x54, .Formula = 11, .LimitNo = 1});
    auto vorq = cfg.Unit(
        {.Port = 0, .Unit = 5, .Manf = "KAVRA", .Prod = "VORQ", .Iden = 0x15, .ChanBytes = 2});
    cfg.Chans(vorq, 0, 4, {.Csts = 0x44, .C = 1.5f, .D = 0.25f, .Formula = 3, .LimitNo = 2});
    cfg.Chans(vorq, 4, 2, {.Csts = 0x84, .LimitNo = 2});  // event channels
    auto crate = cfg.Unit(
        {.Port = 1, .Unit = 15, .Manf = "Wiener", .Prod = "Crate", .Iden = 0x1F, .ChanBytes = 2});
    cfg.Chans(crate, 0, 3, {.Csts = 0xC4, .LimitNo = 3, .RefChan = 2});
    cfg.Chan({.Port = 1, .Unit = 15, .Chan = 65, .Csts = 0x44, .Name = {"Crate1", "Temp", "Air"}});
    cfg.Chan({.Port = 1, .Unit = 15, .Chan = 64, .Csts = 0x49, .LimitNo = 3});  // ready, in alarm
    auto serial = cfg.Unit({.Node = 1, .Port = 0, .Unit = 0, .Manf = "IBM_SP", .Prod = "SP_DEV"});
    cfg.Chans(serial, 0, 2, {.Csts = 0x54});

    cfg.Limit(1, 10, 20, 30, 40, 50);
    cfg.Limit(2, -5, -1, 0, 1, 5);
    cfg.Limit(3, 0, 100, 200, 300, 400);

    cfg.GroupMember(0, {.Port = 0, .Unit = 3, .Chan = 0, .Member = 1, .Kind = "Write"});
    cfg.GroupMember(0, {.Port = 0, .Unit = 3, .Chan = 1, .Member = 2, .Kind = "Read"});
    cfg.GroupMember(0, {.Port = 0, .Unit = 5, .Chan = 4, .Member = 3, .Kind = "Event"});
    cfg.GroupMember(1, {.Port = 1, .Unit = 15, .Chan = 65, .Member = 16});
    cfg.GroupMember(2, {.Port = 0, .Unit = 5, .Chan = 99, .Member = 4});
    return cfg;
}

std::vector<FixtureFile> FixtureFiles(const test::ConfigWriter& cfg) {
    // The position in this vector is the selector that config_fuzz takes from its first byte, so
    // the six configuration files must stay first.
    std::vector<FixtureFile> files = {
        {CnfFileNames.Syst, cfg.SystText()},  {CnfFileNames.Host, cfg.HostText()},
        {CnfFileNames.Node, cfg.NodeText()},  {CnfFileNames.Unit, cfg.UnitText()},
        {CnfFileNames.Limi, cfg.LimitText()}, {CnfFileNames.Chan, cfg.ChanText()},
    };
    for (int g = 0; g < kGroupCount; ++g)
        files.push_back({CnfFileNames.Group[g], cfg.GroupText(g)});
    return files;
}

}  // namespace tavrin::fuzz
