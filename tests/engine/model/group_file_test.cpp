/*
 * Checks ReadGroupFile, which reads the group file for group g (Group_m1.txt for group 0,
 * Group_m2.txt for group 1 and so on) into GroupTable and sets the Write, Event and Read
 * addresses. Each line after the header is "M hs nd pr un ch member kind". The fixture loads the
 * system first, because that load sets the members and special addresses back to 99, the value the
 * cases treat as unset.
 */
#include "engine/model/group_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/tables.h"
#include "tests/engine/model/config_fixture.h"

namespace tavrin::test {
namespace {

class GroupFile : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // Without this load, GroupTable would keep members that earlier cases filled in.
        ASSERT_EQ(Load(), 0);  // resets the groups
    }
    // Member numbers 1–16 in the file map to slots 0–15, so file member 1 is checked here as m =
    // 0.
    static void ExpectMember(int g, int m, int pr, int un, int ch) {
        const GroupMember& x = GroupTable[g][m];
        EXPECT_EQ(x.Hs, 0) << g << "/" << m;
        EXPECT_EQ(x.Nd, 0);
        EXPECT_EQ(x.Pr, pr);
        EXPECT_EQ(x.Un, un);
        EXPECT_EQ(x.Ch, ch);
    }
    static void ExpectAddress(const AddrWords& a, int pr, int un, int ch) {
        EXPECT_EQ(a.Hs, 0);
        EXPECT_EQ(a.Nd, 0);
        EXPECT_EQ(a.Pr, pr);
        EXPECT_EQ(a.Un, un);
        EXPECT_EQ(a.Ch, ch);
    }
};

TEST_F(GroupFile, TheSimulatorPairIsUnsetAtLoad) {
    EXPECT_EQ(WriteAddr.Un, 99);
    EXPECT_EQ(WriteAddr.Ch, 99);
    EXPECT_EQ(ReadAddr.Hs, 99);
    EXPECT_EQ(ReadAddr.Ch, 99);
}

TEST_F(GroupFile, FillsMembersAndTheSpecialAddresses) {
    // The kind word alone sets the special addresses: a quoted "Event" still sets EventAddr, and
    // the Read line with member 0 sets ReadAddr but stores no member.
    cfg.GroupMember(0, {.Port = 0, .Unit = 3, .Chan = 1, .Member = 1, .Kind = "Write"});
    cfg.GroupMember(0, {.Port = 1, .Unit = 4, .Chan = 2, .Member = 2, .Kind = "\"Event\""});
    cfg.GroupMember(0, {.Port = 0, .Unit = 5, .Chan = 3, .Member = 3});
    cfg.GroupMember(0, {.Port = 0, .Unit = 6, .Chan = 9, .Member = 0, .Kind = "Read"});
    cfg.GroupMember(0, {.Port = 0, .Unit = 7, .Chan = 8, .Member = 17});
    cfg.GroupMember(0, {.Port = 0, .Unit = 8, .Chan = 4, .Member = 3});  // the later line wins
    // Channel 99 stores neither member 5 nor WriteAddr, and it is not reported as an error, so
    // WriteAddr keeps the unit 3 address.
    cfg.GroupMember(0, {.Port = 0, .Unit = 9, .Chan = 99, .Member = 5, .Kind = "Write"});
    // This Read line in group 1 fills slot 15, but as checked below it does not replace the
    // ReadAddr set by group 0.
    cfg.GroupMember(1, {.Port = 1, .Unit = 15, .Chan = 65, .Member = 16, .Kind = "Read"});
    cfg.Write(true);
    ASSERT_EQ(ReadGroupFile(0), 0);
    ASSERT_EQ(ReadGroupFile(1), 0);

    ExpectMember(0, 0, 0, 3, 1);
    ExpectMember(0, 1, 1, 4, 2);
    ExpectMember(0, 2, 0, 8, 4);
    for (int m = 3; m < 16; ++m) EXPECT_EQ(GroupTable[0][m].Hs, 99) << m;
    ExpectMember(1, 15, 1, 15, 65);
    ExpectAddress(WriteAddr, 0, 3, 1);  // the 99 line stores nothing
    ExpectAddress(EventAddr, 1, 4, 2);
    ExpectAddress(ReadAddr, 0, 6, 9);  // from group 0 only
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

// Member numbers far outside 1-16 (one reads as the lowest int) store nothing,
// while the kind word still takes effect.
TEST_F(GroupFile, FarOutMemberNumbersStoreNothing) {
    // The header line "h" is skipped, and the End line closes the list without any error.
    WriteFile("Group_m1.txt",
              "h\nM 0 0 0 1 2 -99999999999 Read\nM 0 0 0 3 4 99999999999 Write\nEnd 99\n");
    ASSERT_EQ(ReadGroupFile(0), 0);
    for (int m = 0; m < 16; ++m) EXPECT_EQ(GroupTable[0][m].Hs, 99) << m;
    ExpectAddress(ReadAddr, 0, 1, 2);
    ExpectAddress(WriteAddr, 0, 3, 4);
}

TEST_F(GroupFile, ReadsAtMostSixteenLinesAndStopsAtTheEndOfTheFile) {
    std::string text = "h\n";
    for (int i = 0; i < 20; ++i) {
        text += "M 0 0 0 " + std::to_string(i) + " 1 " + std::to_string(i % 16 + 1) + " -\n";
    }
    WriteFile("Group_m3.txt", text);
    ASSERT_EQ(ReadGroupFile(2), 0);
    ExpectMember(2, 0, 0, 0, 1);  // line 17 (unit 16) is not read: it would fail
    ExpectMember(2, 15, 0, 15, 1);

    // The last line has no newline and its kind is "-", which sets no address, yet the member is
    // still stored.
    WriteFile("Group_m4.txt", "h\nM 0 0 1 2 3 4 -");
    ASSERT_EQ(ReadGroupFile(3), 0);
    ExpectMember(3, 3, 1, 2, 3);
}

TEST_F(GroupFile, AddressesOutOfRangeAreRecordedAndStopTheFile) {
    struct Case {
        std::string line;
        int code;
        int32_t hs, nd, pr, un, ch;
    };
    // The code names the field that is out of range (0x10401 channel, 0x10501 unit, 0x10601 port,
    // 0x10701 node, 0x10801 host), and a value of -1 is caught just like an upper bound.
    const Case cases[] = {
        {"M 0 1 0 0 0 2", 0x10701, 0, 1, 0, 0, 0},   {"M 1 0 0 0 0 2", 0x10801, 1, 0, 0, 0, 0},
        {"M 0 0 2 0 0 2", 0x10601, 0, 0, 2, 0, 0},   {"M 0 0 0 16 0 2", 0x10501, 0, 0, 0, 16, 0},
        {"M 0 0 0 0 66 2", 0x10401, 0, 0, 0, 0, 66}, {"M 0 0 0 0 -1 2", 0x10401, 0, 0, 0, 0, -1},
        {"M 0 -1 0 0 0 2", 0x10701, 0, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A good line before the bad one shows that earlier members are kept; the member 3 line
        // after it shows that reading stopped.
        WriteFile("Group_m2.txt", "h\nM 0 0 1 1 1 1\n" + c.line + "\nM 0 0 1 1 1 3\nEnd 99\n");
        EXPECT_EQ(ReadGroupFile(1), c.code) << c.line;
        ExpectRecorded(c.code, c.hs, c.nd, c.pr, c.un, c.ch);
        ExpectMember(1, 0, 1, 1, 1);
        EXPECT_EQ(GroupTable[1][2].Hs, 99) << "nothing after the failing line";
    }
}

TEST_F(GroupFile, BadGroupNumberOrMissingFileIsNotRecorded) {
    WriteFile("Group_m5.txt", "h\nM 0 0 0 1 1 1 Write\n");
    // Group 4 is refused even though Group_m5.txt exists and has a Write line; WriteAddr staying
    // 99 confirms that the file was never read.
    for (int32_t g : {4, -1, 8}) EXPECT_EQ(ReadGroupFile(g), 0x1f01);
    std::remove("Group_m1.txt");
    EXPECT_EQ(ReadGroupFile(0), 0x1f01);
    EXPECT_EQ(WriteAddr.Un, 99);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

}  // namespace
}  // namespace tavrin::test
