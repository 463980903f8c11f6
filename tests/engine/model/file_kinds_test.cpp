// Configuration, group and history files that are not regular files give the
// code of a file that cannot be opened, at once.
#include "tests/support/file_kinds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/model/group_file.h"
#include "engine/operations/host_ops.h"
#include "tests/engine/model/config_fixture.h"

namespace tavrin::test {
namespace {

using FileKinds = ConfigTest;

TEST_F(FileKinds, ConfigurationAndGroupFilesThatAreNotRegularAreNotOpened) {
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"Cnf_Syst.txt", 0x12001}, {"Cnf_Host.txt", 0x12101}, {"Cnf_Node.txt", 0x12201},
        {"Cnf_Unit.txt", 0x12301}, {"Cnf_Limi.txt", 0x12401}, {"Cnf_Chan.txt", 0x12501},
    };
    for (NonRegular kind : kNonRegularKinds) {
        for (const Case& c : cases) {
            cfg.Write();
            MakeNonRegular(kind, c.file);
            EXPECT_EQ(InitDCShost(0), c.code) << c.file << " as " << KindName(kind);
            std::filesystem::remove_all(c.file);  // the writer would block on a FIFO
        }
        cfg.Write();
        MakeNonRegular(kind, "Group_m2.txt");
        EXPECT_EQ(ReadGroupFile(1), 0x1f01) << KindName(kind);
        std::filesystem::remove_all("Group_m2.txt");
    }
}

TEST_F(FileKinds, HistoryFilesThatAreNotRegularOrAreLinksAreRefused) {
    cfg.Syst.HistErrorMax = 2;
    cfg.Syst.HistScanMax = 2;
    for (NonRegular kind : kNonRegularKinds) {
        MakeNonRegular(kind, "Hst_Eror.dat");
        EXPECT_EQ(Load(), 0x12601) << KindName(kind);
        std::filesystem::remove_all("Hst_Eror.dat");
        MakeNonRegular(kind, "Hst_Scan.dat");
        EXPECT_EQ(Load(), 0x11e01) << KindName(kind);
        std::filesystem::remove_all("Hst_Scan.dat");
    }
    // A link to a regular file: refused, and the file it points to is not emptied.
    WriteFile("precious.txt", "keep");
    for (const char* history : {"Hst_Eror.dat", "Hst_Scan.dat"}) {
        std::filesystem::remove_all(history);
        std::filesystem::create_symlink("precious.txt", history);
        EXPECT_NE(Load(), 0) << history;
        EXPECT_EQ(ReadFile("precious.txt"), "keep") << history;
        std::filesystem::remove(history);
    }
    // A regular history file is emptied, as before.
    WriteFile("Hst_Eror.dat", "old records");
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(ReadFile("Hst_Eror.dat"), "");
}

}  // namespace
}  // namespace tavrin::test
