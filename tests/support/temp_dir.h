// Test fixture: every case starts from the engine's state at load
// (EngineTest), runs in a fresh temporary working directory, since the engine
// opens its files relative to the current directory, and on a manual clock,
// so pauses cost no time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_test.h"
#include "tests/support/text_file.h"

namespace tavrin::test {

class TempDirTest : public EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Dir() const { return dir_; }

    // Writes `text` to `name` in the working directory; "\n" is written as given.
    static void WriteFile(const std::string& name, const std::string& text);
    // Same, with every "\n" turned into "\r\n" (files written on the original platform).
    static void WriteFileCrLf(const std::string& name, const std::string& text);
    static std::string ReadFile(const std::string& name);
    static bool FileExists(const std::string& name);

  private:
    std::string dir_;
    std::string oldDir_;
};

}  // namespace tavrin::test
