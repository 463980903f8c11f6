/*
 * Checks the function-code table in both directions: exact name to code (0 when the name is not
 * listed), code to name (null when unlisted), and every entry a multiple of 4.
 */
#include "engine/operations/func_table.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(FuncCodes, NamesAndCodes) {
    EXPECT_EQ(FuncCodeByName("ReadAllLim"), 148);
    EXPECT_EQ(FuncCodeByName("GrupChan"), 168);
    EXPECT_EQ(FuncCodeByName("Readall"), 0);
    EXPECT_STREQ(FuncCodeName(func::SystStat), "SystStat");
    EXPECT_EQ(FuncCodeName(100), nullptr);
    for (const FuncCodeEntry& e : FuncCodeTable) {
        EXPECT_EQ(e.Code % 4, 0) << e.Name;
        EXPECT_EQ(FuncCodeByName(e.Name), e.Code);
    }
}

}  // namespace
}  // namespace tavrin
