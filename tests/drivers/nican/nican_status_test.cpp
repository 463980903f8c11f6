/*
 * Checks that NIcanStatusCheck reduces each 32-bit status word, passed with a label, to the index
 * the table lists for it. A failing case prints its status word in hex so it can be found in the
 * table.
 */
#include "drivers/nican/nican_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavrin {
namespace {

TEST(NIcanStatusCheck, ReducesStatusWordsToIndexes) {
    struct Case {
        uint32_t status;
        int index;
    };
    // Some rows differ only in their top bits or upper half. For example, 0x00000009, 0x80000009
    // and 0x00040009 all give 69, while 0x00000001 gives 6 and 0x80000001 gives 5.
    const Case cases[] = {
        {0x00000000, 0},   {0x80000001, 5},   {0x00000001, 6},   {0x80010001, 9},
        {0x00010001, 10},  {0x80020001, 13},  {0x3FFF0001, 14},  {0x80120002, 17},
        {0x00000002, 18},  {0x80000003, 21},  {0x80010003, 25},  {0x00020003, 30},
        {0x80030003, 33},  {0x00000004, 38},  {0x80000005, 0},   {0x00000005, 0},
        {0x40000005, 0},   {0x80010005, 41},  {0x00070005, 42},  {0x80000006, 45},
        {0x00000007, 50},  {0x80000008, 53},  {0x80010008, 57},  {0x00020008, 62},
        {0x80090008, 65},  {0x00000009, 69},  {0x80000009, 69},  {0x00040009, 69},
        {0x8000000A, 73},  {0x0000000A, 74},  {0x80010101, 77},  {0x80030101, 85},
        {0x00030101, 86},  {0x80060101, 97},  {0x00050101, 94},  {0x80000101, 101},
        {0x80070101, 101}, {0x8000FFFF, 105}, {0x0005FFFF, 106}, {0x80000000, 109},
        {0x00030000, 110}, {0x40000000, 110}, {0x80000102, 109}, {0x0000000B, 110},
        {0x40000001, 6},   {0xC0000001, 5},   {0xFFFFFFFF, 105},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NIcanStatusCheck(c.status, "label"), c.index) << std::hex << c.status;
    }
}

}  // namespace
}  // namespace tavrin
