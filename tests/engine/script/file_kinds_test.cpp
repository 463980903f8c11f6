#include "tests/support/file_kinds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "drivers/backend.h"
#include "engine/model/tables.h"
#include "engine/script/control_script.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

using ScriptFileKinds = TempDirTest;

// A script that is not a regular file cannot be opened: 0xa6001 at once, and
// the next call tries the path again.
TEST_F(ScriptFileKinds, AScriptThatIsNotARegularFileIsNotOpened) {
    for (NonRegular kind : kNonRegularKinds) {
        MakeNonRegular(kind, "Scri_Run.txt");
        char out[kStringBytes] = {};
        int32_t line = -1;
        EXPECT_EQ(MakeNextControl("Scri_Run.txt", out, &line), 0xa6001) << KindName(kind);
        EXPECT_EQ(line, -1);
    }
    std::filesystem::remove_all("Scri_Run.txt");
    WriteFile("Scri_Run.txt", "Header\n1 # comment\n2 None 99\n");
    char out[kStringBytes] = {};
    int32_t line = -1;
    EXPECT_EQ(MakeNextControl("Scri_Run.txt", out, &line), 0);
    EXPECT_EQ(line, 1);
}

}  // namespace
}  // namespace tavrin::test
