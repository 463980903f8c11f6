/*
 * Checks that ConfDacRead reports kDacCantOpen when the DAC file is any of the non-regular kinds
 * the test support can create.
 */
#include <gtest/gtest.h>

#include "drivers/nican/dac_file.h"
#include "tests/support/file_kinds.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

using DacFileKinds = TempDirTest;

TEST_F(DacFileKinds, ADacFileThatIsNotRegularCannotBeOpened) {
    for (NonRegular kind : kNonRegularKinds) {
        MakeNonRegular(kind, "Conf_dac.txt");
        EXPECT_EQ(ConfDacRead(0, 0, 0, 0), kDacCantOpen) << KindName(kind);
    }
}

}  // namespace
}  // namespace tavrin::test
