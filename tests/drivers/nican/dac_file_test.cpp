/*
 * Tests ConfDacRead, which reads a DAC file from the temporary directory and stores up to eight
 * numbers per line, as bytes, in fragments 2 and 3 of consecutive unit records. The tests cover
 * byte wrapping, short and bad lines, the sixteen-line and table-end limits, bad addresses and a
 * missing file.
 */
#include "drivers/nican/dac_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/sim/sim.h"
#include "engine/model/tables.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

class ConfDacReadTest : public test::TempDirTest {
  protected:
    // The eight bytes one line fills, in file order.
    static std::vector<int> Outputs(int unit) {
        const UnitRec& rec = UnitTab[unit];
        return {rec.Fragm[2][0], rec.Fragm[2][1], rec.Fragm[2][2], rec.Fragm[2][3],
                rec.Fragm[3][0], rec.Fragm[3][1], rec.Fragm[3][2], rec.Fragm[3][3]};
    }
    // Four lines skipped before the first line of values.
    static constexpr const char* kHeader = "DAC values\nunit by unit\n--\n--\n";
};

TEST_F(ConfDacReadTest, FillsBothOutputFragmentsUnitByUnit) {
    // 0xEE marks any byte the reader did not write.
    for (auto& rec : UnitTab) std::memset(rec.Fragm, 0xEE, sizeof rec.Fragm);
    // Values keep only their low byte: 300 is 0x12C and stores 0x2C, -1 stores 0xFF and 257 stores
    // 1. The blank line still uses up record 20.
    WriteFileCrLf("Conf_dac.txt", std::string(kHeader) +
                                      "1 2 3 4 300 6 7 8\n"
                                      "  -1\t256 257 9\n"
                                      "\n"
                                      "10 11 x 12\n"
                                      "99999999999 -99999999999 4294967297 1 2 3 4 5 6\n");
    EXPECT_EQ(ConfDacRead(0, 0, 1, 2), 0);  // unit record 18
    EXPECT_EQ(Outputs(18), (std::vector<int>{1, 2, 3, 4, 0x2C, 6, 7, 8}));
    EXPECT_EQ(Outputs(19), (std::vector<int>{0xFF, 0, 1, 9, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(Outputs(20), (std::vector<int>(8, 0xEE)));
    // Parsing stops at x, so 12 is never stored.
    EXPECT_EQ(Outputs(21), (std::vector<int>{10, 11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Low 8 bits of numbers past the int range: 99999999999 = 0x174876E7FF.
    EXPECT_EQ(Outputs(22), (std::vector<int>{0xFF, 0x01, 0x01, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Outputs(17), (std::vector<int>(8, 0xEE)));
    EXPECT_EQ(Outputs(23), (std::vector<int>(8, 0xEE)));
    // The other bytes of the fragments are left alone.
    EXPECT_EQ(UnitTab[18].Fragm[2][4], 0xEE);
    EXPECT_EQ(UnitTab[18].Fragm[1][0], 0xEE);
}

TEST_F(ConfDacReadTest, ReadsAtMostSixteenLinesAndNonePastTheLastRecord) {
    std::string text = kHeader;
    for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "\n";
    WriteFile("Conf_dac.txt", text);
    EXPECT_EQ(ConfDacRead(0, 0, 0, 0), 0);
    EXPECT_EQ(UnitTab[15].Fragm[2][0], 16);
    EXPECT_EQ(UnitTab[16].Fragm[2][0], 0);

    // From record 33 on only records 33, 34 and 35 are filled.
    std::memset(UnitTab, 0, sizeof UnitTab);
    EXPECT_EQ(ConfDacRead(0, 1, 1, 0), 0);
    EXPECT_EQ(UnitTab[33].Fragm[2][0], 1);
    EXPECT_EQ(UnitTab[35].Fragm[2][0], 3);
    // Lines past record 35 are not written into the next table.
    EXPECT_EQ(SimUnitTab[0].Fragm[2][0], 0);
}

TEST_F(ConfDacReadTest, ShortFilesBadAddressesAndAMissingFile) {
    EXPECT_EQ(ConfDacRead(0, 0, 0, 0), kDacCantOpen);
    EXPECT_EQ(ConfDacRead(0, 0, 0, 16), kDacBadAddress);
    EXPECT_EQ(ConfDacRead(0, 3, 0, 0), kDacBadAddress);
    WriteFile("Conf_dac.txt", "only\ntwo lines\n");
    EXPECT_EQ(ConfDacRead(0, 0, 0, 0), 0);
    std::string longLine(500, '7');  // one number cut at 379 characters
    WriteFile("Conf_dac.txt", std::string(kHeader) + longLine + " 5\n9 9\n");
    EXPECT_EQ(ConfDacRead(0, 0, 0, 0), 0);
    // The overlong line uses only record 0, so 9 lands in record 1.
    EXPECT_EQ(UnitTab[1].Fragm[2][0], 9);
}

}  // namespace
}  // namespace tavrin
