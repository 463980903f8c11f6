// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/config_writer.h"

namespace tavrin::fuzz {

// Makes a fresh temporary directory the working directory, once per process,
// and removes it when the process ends; installs the manual clock, so that no
// input ever makes a target sleep, and points both serial ports at paths that
// do not exist.
void EnterTempDir();

// Stops the run (libFuzzer reports it as a crash, with the input) when a
// promise of the code under test does not hold.
void Require(bool holds, const char* what);

// The system every target that needs one loads: node 0 with CAN units of
// several makers on both ports, a serial node, periodic and event channels,
// three limit sets, groups with the Write, Read and Event channels, and both
// history files; `simulate` is the host's Simulate word.
test::ConfigWriter FixtureSystem(int32_t simulate);

// The ten files of a configuration (six configuration files, then four group
// files), in the order InitDCShost and the group loader read them.
inline constexpr size_t kConfigFileCount = 6;
struct FixtureFile {
    const char* Name;
    std::string Text;
};
std::vector<FixtureFile> FixtureFiles(const test::ConfigWriter& cfg);

inline std::string AsText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace tavrin::fuzz
