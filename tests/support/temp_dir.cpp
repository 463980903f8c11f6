/*
 * Fixture steps: SetUp resets the engine, makes and enters a fresh temporary directory, points
 * each serial port variable inside it and starts the manual clock. TearDown restores the clock and
 * the old directory, then deletes the temporary one.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock/clock.h"
#include "platform/serial/serial_port.h"

namespace tavrin::test {

void TempDirTest::SetUp() {
    EngineTest::SetUp();
    char buf[4096];
    // If getcwd fails, "/" is used as the directory to return to.
    oldDir_ = getcwd(buf, sizeof buf) ? buf : "/";
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl in place.
    char* made = mkdtemp(tmpl.data());
    ASSERT_NE(made, nullptr);
    dir_ = made;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // No case may reach the machine's own serial ports: every port names a path
    // that does not exist until the case names its pseudo-terminals.
    for (const char* variable : platform::kSerialPortVariable) {
        setenv(variable, (dir_ + "/no-" + variable).c_str(), 1);
    }
    platform::UseManualClock(platform::TimeOfDay{2026, 12, 15, 10, 30, 45, 0});
}

void TempDirTest::TearDown() {
    platform::UseSystemClock();
    // If the old directory cannot be entered again, the temporary one is left in place rather than
    // deleted while it is current.
    if (chdir(oldDir_.c_str()) != 0) return;
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void TempDirTest::WriteFile(const std::string& name, const std::string& text) {
    WriteTextFile(name, text);
}

void TempDirTest::WriteFileCrLf(const std::string& name, const std::string& text) {
    WriteTextFile(name, text, true);
}

std::string TempDirTest::ReadFile(const std::string& name) {
    // Binary mode keeps \r\n as written, and a missing file reads as empty.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDirTest::FileExists(const std::string& name) {
    return std::filesystem::exists(name);
}

}  // namespace tavrin::test
