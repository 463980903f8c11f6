// The stroke glyphs: their segments in sixths of the cell, the thickness
// copies and the characters that choose them.
#include "display/graphics/glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using Strings = std::vector<std::string>;
constexpr int32_t K = KeepValue;

TEST_F(GraphicsTest, GlyphsAreTheirSegmentsInTheTextColour) {
    OpenWindow();
    GrphSetAttrib(K, K, K, K, 3, 12);
    DrawSymbolGlyph(100, 50, 1, "a");
    const Strings alpha = Prims("line");
    ASSERT_EQ(alpha.size(), 7u);
    EXPECT_EQ(alpha.front(), "line 100 51 100 53 c12");
    EXPECT_EQ(alpha.back(), "line 103 50 107 57 c12");  // sixth 6 of a 7 cell is 7
    EXPECT_EQ(GrphAttr.drawColour, 3);

    gdi::ClearRecordedCalls();
    DrawSymbolGlyph(10, 20, 1, "D");
    EXPECT_EQ(Prims("line"),
              (Strings{"line 10 20 17 20 c12", "line 10 20 13 27 c12", "line 13 27 17 20 c12"}));

    // The cell follows the font size.
    gdi::ClearRecordedCalls();
    GrphSetAttrib(K, 12, K, K, K, K);
    DrawSymbolGlyph(0, 0, 1, "D");
    EXPECT_EQ(Prims("line")[2], "line 6 12 12 0 c12");
}

TEST_F(GraphicsTest, EachCharacterChoosesItsGlyphAndThicknessRepeatsIt) {
    OpenWindow();
    struct Case {
        const char* Text;
        size_t Segments;
    } cases[] = {{"a", 7}, {"b", 10}, {"g", 8},    {"d", 12}, {"D", 3}, {"f", 10},
                 {"k", 4}, {"p", 4},  {"t", 7},    {"o", 10}, {"A", 0}, {"x", 0},
                 {" ", 0}, {"", 0},   {"\xe1", 0}, {"ab", 7}};
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        DrawSymbolGlyph(0, 0, 1, c.Text);
        EXPECT_EQ(Prims("line").size(), c.Segments) << c.Text;
    }
    // Thickness n: n x n copies, rows of x offsets for each y offset.
    gdi::ClearRecordedCalls();
    DrawSymbolGlyph(10, 20, 2, "D");
    const Strings lines = Prims("line");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ((Strings{lines[0], lines[3], lines[6], lines[9]}),
              (Strings{"line 10 20 17 20 c15", "line 11 20 18 20 c15", "line 10 21 17 21 c15",
                       "line 11 21 18 21 c15"}));
    for (int32_t n : {0, -3}) {
        gdi::ClearRecordedCalls();
        DrawSymbolGlyph(10, 20, n, "D");
        EXPECT_TRUE(Calls().empty()) << n;
    }
    DrawSymbolGlyph(10, 20, 1, nullptr);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace tavrin::test
