// The failure codes of the node's set-up writes, one base for each entry.
#include <gtest/gtest.h>

#include <cstdint>

#include "drivers/nican/nican_layer.h"
#include "drivers/vorq/vorq.h"
#include "tests/drivers/vorq/vorq_fixture.h"

namespace tavrin {
namespace {

using test::DriverFrames;
using test::kBus;
using test::kVorqUnit;

using VorqTest = test::VorqTest;

// The write of each entry fails with driver status 17, whose bits 2-7 (0x10)
// merge with the entry's base; the writes before it went out, none after it.
TEST_F(VorqTest, EachSetUpWriteFailsWithItsEntrysBase) {
    ASSERT_EQ(VorqInitNode(0, 0, 0), 0);
    struct Case {
        const char* entry;
        int framesBefore;  // the NMT reset and the writes before this one
        uint32_t code;
    };
    const Case cases[] = {
        {"0x1801 sub 2", 1, 0x41a311}, {"0x1801 sub 5", 2, 0x41a311}, {"0x2100 sub 1", 3, 0x41a611},
        {"0x2100 sub 2", 4, 0x41a615}, {"0x2100 sub 3", 5, 0x41a619}, {"0x2100 sub 4", 6, 0x41a61d},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(NIcanObjClose(kVorqUnit), 0);
        nican::ClearFaults();
        test::FailWritesAfter failing(kBus, c.framesBefore, 0x80000002);
        nican::ClearJournal();
        EXPECT_EQ(static_cast<uint32_t>(VorqInitUnit(0, 0, 0, kVorqUnit)), c.code) << c.entry;
        EXPECT_EQ(DriverFrames(kBus).size(), static_cast<size_t>(c.framesBefore)) << c.entry;
    }
}

}  // namespace
}  // namespace tavrin
