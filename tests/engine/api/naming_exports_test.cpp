/*
 * Checks the C-callable naming lookups at their edges. Each refuses a null input or output pointer
 * with 0xac001 and writes nothing. None of them leaves a file descriptor open, whether the channel
 * file is well formed, malformed or missing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/model/tables.h"
#include "engine/naming/naming_state.h"
#include "engine/requests/system_setup.h"
#include "tavrin.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

class NamingExports : public TempDirTest {
  protected:
    // Naming state is reset before each test so that nothing left by an earlier test carries over.
    void SetUp() override {
        TempDirTest::SetUp();
        ResetNamingState();
    }
};

// Counts the entries of /proc/self/fd, this process's open descriptors; the iterator's own
// descriptor is counted in every reading, so only the difference between two counts matters.
size_t OpenDescriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST_F(NamingExports, MissingPointersAreRefusedAndNothingIsWritten) {
    WriteFile("Cnf_Chan.txt", "Header\nC A B C D E ! 0 0 0 1 1\n");
    int32_t h = -1, n = -1, p = -1, u = -1, c = -1, count = -1;
    char name[TAVRIN_NAME_BUFFER_BYTES] = "kept";
    EXPECT_EQ(GetAddressByName_D(nullptr, &h, &n, &p, &u, &c), 0xac001);
    EXPECT_EQ(GetAddressByName_D("A.B.C.D.E", &h, &n, &p, nullptr, &c), 0xac001);
    EXPECT_EQ(GetNameByAddress_D(0, 0, 0, 1, 1, nullptr), 0xac001);
    EXPECT_EQ(ListAddressesByBroadName_D(nullptr, &count), 0xac001);
    EXPECT_EQ(ListAddressesByBroadName_D("All5.All4.All3.All2.All1", nullptr), 0xac001);
    // With the count pointer present the listing succeeds, so the next refusal comes from the null
    // second pointer alone.
    EXPECT_EQ(ListAddressesByBroadName_D("All5.All4.All3.All2.All1", &count), 0);
    EXPECT_EQ(GetAddressFromList_D(0, &h, nullptr, &p, &u, &c), 0xac001);
    // All five outputs are still -1: no refused call wrote any of them.
    EXPECT_EQ(h + n + p + u + c, -5);
    EXPECT_STREQ(name, "kept");
    // Even calls that were refused run the engine's one-time set-up.
    EXPECT_TRUE(SystemSetUpDone());
}

TEST_F(NamingExports, NoDescriptorStaysOpenAfterAnyLookup) {
    const std::string good = "Header\nC A B C D E ! 0 0 0 1 1\nEnd ! 99\n";
    // Unlike the good file, the bad one has no End line and adds a B line.
    const std::string bad = "Header\nC A B C D E ! 0 0 0 1 1\nB a b c d e ! 0 0 0 0 66\n";
    int32_t h, n, p, u, c, count;
    char name[TAVRIN_NAME_BUFFER_BYTES];
    const std::function<void()> calls[] = {
        [&] { GetAddressByName_D("A.B.C.D.E", &h, &n, &p, &u, &c); },  // found
        [&] { GetAddressByName_D("X.B.C.D.E", &h, &n, &p, &u, &c); },  // to the end
        [&] { GetNameByAddress_D(0, 0, 0, 1, 1, name); },
        [&] { GetNameByAddress_D(0, 0, 0, 9, 9, name); },
        [&] { ListAddressesByBroadName_D("All5.All4.All3.All2.All1", &count); },
        [&] { ListAddressesByBroadName_D(std::string(400, 'x').c_str(), &count); },
        [&] { GetAddressFromList_D(0, &h, &n, &p, &u, &c); },
    };
    // Every call runs against the good file, the bad one, and no file at all.
    for (const std::string* file : {&good, &bad, static_cast<const std::string*>(nullptr)}) {
        if (file != nullptr) {
            WriteFile("Cnf_Chan.txt", *file);
        } else {
            std::remove("Cnf_Chan.txt");
        }
        for (size_t i = 0; i < std::size(calls); ++i) {
            // Counted right around each call, so a leak is pinned to the call index in the
            // message.
            size_t before = OpenDescriptors();
            calls[i]();
            EXPECT_EQ(OpenDescriptors(), before) << "call " << i;
        }
    }
}

}  // namespace
}  // namespace tavrin::test
