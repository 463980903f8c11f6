#include "tests/support/file_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/util/test_data.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

using TestDataFileKinds = TempDirTest;

// Test-data files that are not regular files are refused like missing ones.
TEST_F(TestDataFileKinds, DataFilesThatAreNotRegularAreRefused) {
    std::vector<int32_t> row(8, 7);
    std::span<int32_t> rows[] = {row};
    std::span<const int32_t> outRows[] = {row};
    for (NonRegular kind : kNonRegularKinds) {
        MakeNonRegular(kind, "d.txt");
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadDataFile(rows, 1, 0, 100, "d.txt"), -1) << KindName(kind);
        char line[kFileLineBytes];
        EXPECT_STREQ(ReadFileLine(line, 0, "d.txt"), "") << KindName(kind);
        if (kind != NonRegular::DanglingLink) {  // writing through that link creates a file
            EXPECT_EQ(WriteDataFile(outRows, 1, 0, 4, "d.txt"), -1) << KindName(kind);
        }
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(row, std::vector<int32_t>(8, 7));
}

}  // namespace
}  // namespace tavrin::test
