/*
 * Tests OpenRegularFile, which returns a FILE* only for regular files and null for FIFOs,
 * directories, devices, links to devices, dangling links, missing paths, unknown modes and null
 * paths. Regular files open as fopen would open them, and a symbolic link is followed unless
 * LinkRule::Refuse is given.
 */
#include "platform/files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using RegularFileTest = test::TempDirTest;

// Every mode on every kind of file that is not regular: refused at once, and
// nothing waits (a FIFO without a writer would block a plain open forever).
TEST_F(RegularFileTest, AnythingButARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    ASSERT_EQ(::symlink("/dev/zero", "device"), 0);
    ASSERT_EQ(::symlink("missing", "dangling"), 0);
    for (const char* path : {"fifo", "folder", "device", "dangling", "/dev/null", "absent"}) {
        for (const char* mode : {"r", "w", "w+"}) {
            const std::string name = path;
            // In a write mode a missing path, or a dangling link's missing target, would be
            // created as a new regular file, so only "r" is checked for those two.
            if ((name == "dangling" || name == "absent") && mode[0] == 'w') continue;  // creates
            std::FILE* f = OpenRegularFile(path, mode);
            EXPECT_EQ(f, nullptr) << path << " " << mode;
            if (f != nullptr) std::fclose(f);
        }
    }
    // The write modes must have left the FIFO in place rather than replacing it; lstat checks the
    // name itself, not where a link leads.
    struct stat st {};
    ASSERT_EQ(::lstat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegularFileTest, RegularFilesOpenAsWithFopen) {
    WriteFile("data.txt", "first\nsecond\n");
    std::FILE* r = OpenRegularFile("data.txt", "r");
    ASSERT_NE(r, nullptr);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof line, r), nullptr);
    EXPECT_STREQ(line, "first\n");
    std::fclose(r);

    std::FILE* w = OpenRegularFile("data.txt", "w+");  // emptied, then read and written
    ASSERT_NE(w, nullptr);
    std::fputs("new", w);
    std::rewind(w);
    ASSERT_NE(std::fgets(line, sizeof line, w), nullptr);
    EXPECT_STREQ(line, "new");
    std::fclose(w);
    // Only truncation gives "new" here; writing over the old contents would leave
    // "newst\nsecond\n".
    EXPECT_EQ(ReadFile("data.txt"), "new");

    std::FILE* created = OpenRegularFile("fresh.txt", "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    EXPECT_EQ(ReadFile("fresh.txt"), "");
}

TEST_F(RegularFileTest, ALinkIsFollowedOnlyWhenAllowed) {
    WriteFile("target.txt", "keep me");
    ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
    // The refusal comes before anything is truncated, so the target keeps its contents.
    EXPECT_EQ(OpenRegularFile("link.txt", "w+", LinkRule::Refuse), nullptr);
    EXPECT_EQ(ReadFile("target.txt"), "keep me");

    std::FILE* f = OpenRegularFile("link.txt", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(RegularFileTest, UnknownModesAndNullPathsAreRefused) {
    WriteFile("data.txt", "x");
    // Append mode is not among the accepted modes, even on an existing regular file.
    EXPECT_EQ(OpenRegularFile("data.txt", "a"), nullptr);
    EXPECT_EQ(OpenRegularFile(nullptr, "r"), nullptr);
}

}  // namespace
}  // namespace tavrin
