// The stroke glyphs: segment tables in sixths of the cell.
#include "display/graphics/glyphs.h"

#include <cstdint>
#include <initializer_list>

#include "display/graphics/arith.h"
#include "display/graphics/graphics.h"

namespace tavrin {

using grph::Sat32;

namespace {

// Endpoints (u1, v1) to (u2, v2) in sixths of the cell, with u measured right from x and v up from
// y.
struct Segment {
    int8_t u1, v1, u2, v2;
};

// Draws the segments in the text colour; the drawing colour is kept.
void DrawSegments(int32_t x, int32_t y, std::initializer_list<Segment> segments) {
    // GrphLine draws in drawColour, so the text colour is swapped in for the segments and the kept
    // colour is put back after the last one.
    const int32_t kept = GrphAttr.drawColour;
    GrphAttr.drawColour = GrphAttr.textColour;
    const int64_t size = GrphAttr.fontSize;
    // The offset is computed in 64 bits before saturating. Integer division truncates, so with
    // fontSize 7 a coordinate of 3 sixths is 7 * 3 / 6 = 3 pixels, not 3.5.
    auto px = [&](int64_t origin, int8_t sixths) { return Sat32(origin + size * sixths / 6); };
    // Each segment is its own GrphLine, and each one waits for its paint before the next is
    // stored.
    for (const Segment& s : segments) GrphLine(px(x, s.u1), px(y, s.v1), px(x, s.u2), px(y, s.v2));
    GrphAttr.drawColour = kept;
}

}  // namespace

void DrawGlyphAlpha(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{0, 1, 0, 3},
                  {0, 3, 1, 4},
                  {1, 4, 3, 4},
                  {3, 4, 6, 0},
                  {0, 1, 1, 0},
                  {1, 0, 3, 0},
                  {3, 0, 6, 6}});
}

void DrawGlyphBeta(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{0, 0, 1, 1},
                  {1, 1, 1, 5},
                  {1, 5, 2, 6},
                  {2, 6, 4, 6},
                  {4, 6, 5, 5},
                  {3, 4, 5, 5},
                  {3, 4, 5, 3},
                  {5, 3, 4, 2},
                  {2, 2, 4, 2},
                  {1, 3, 2, 2}});
}

void DrawGlyphGamma(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{1, 1, 1, 2},
                  {1, 2, 5, 6},
                  {5, 6, 6, 5},
                  {1, 1, 2, 0},
                  {2, 0, 4, 0},
                  {4, 0, 5, 1},
                  {5, 1, 5, 2},
                  {1, 6, 5, 2}});
}

void DrawGlyphDelta(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{1, 1, 1, 2},
                  {1, 2, 2, 3},
                  {2, 3, 4, 3},
                  {1, 1, 2, 0},
                  {2, 0, 4, 0},
                  {4, 0, 5, 1},
                  {5, 1, 5, 2},
                  {4, 3, 5, 2},
                  {1, 5, 3, 3},
                  {1, 5, 2, 6},
                  {2, 6, 4, 6},
                  {4, 6, 5, 5}});
}

void DrawGlyphCapDelta(int32_t x, int32_t y) {
    DrawSegments(x, y, {{0, 0, 6, 0}, {0, 0, 3, 6}, {3, 6, 6, 0}});
}

void DrawGlyphPhi(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{0, 5, 1, 3},
                  {1, 3, 5, 3},
                  {5, 3, 6, 5},
                  {3, 5, 4, 6},
                  {4, 6, 5, 6},
                  {5, 6, 6, 5},
                  {3, 5, 3, 1},
                  {3, 1, 2, 0},
                  {2, 0, 1, 0},
                  {1, 0, 0, 1}});
}

void DrawGlyphKappa(int32_t x, int32_t y) {
    DrawSegments(x, y, {{0, 0, 6, 6}, {0, 5, 1, 6}, {1, 6, 5, 0}, {5, 0, 6, 1}});
}

void DrawGlyphPi(int32_t x, int32_t y) {
    DrawSegments(x, y, {{0, 6, 6, 6}, {1, 0, 2, 3}, {2, 3, 2, 6}, {5, 6, 5, 0}});
}

void DrawGlyphTau(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{0, 5, 1, 6},
                  {1, 6, 5, 4},
                  {5, 4, 6, 5},
                  {3, 5, 3, 1},
                  {3, 1, 4, 0},
                  {4, 0, 5, 0},
                  {5, 0, 6, 1}});
}

void DrawGlyphOmega(int32_t x, int32_t y) {
    DrawSegments(x, y,
                 {{0, 2, 0, 4},
                  {0, 4, 2, 6},
                  {0, 2, 1, 0},
                  {1, 0, 2, 0},
                  {2, 0, 3, 2},
                  {3, 2, 4, 0},
                  {4, 0, 5, 0},
                  {5, 0, 6, 2},
                  {6, 2, 6, 4},
                  {4, 6, 6, 4}});
}

// A null text or an n of 0 or less draws nothing. For n = 2 the glyph is drawn four times, at (x,
// y), (x + 1, y), (x, y + 1) and (x + 1, y + 1).
void DrawSymbolGlyph(int32_t x, int32_t y, int32_t n, const char* text) {
    if (!text) return;
    // Maps a character to the function that draws its glyph.
    struct Row {
        signed char Ch;
        void (*Draw)(int32_t, int32_t);
    };
    static constexpr Row kGlyphs[] = {
        {'a', DrawGlyphAlpha}, {'b', DrawGlyphBeta},     {'g', DrawGlyphGamma},
        {'d', DrawGlyphDelta}, {'D', DrawGlyphCapDelta}, {'f', DrawGlyphPhi},
        {'k', DrawGlyphKappa}, {'p', DrawGlyphPi},       {'t', DrawGlyphTau},
        {'o', DrawGlyphOmega},
    };
    // Only the first character is read, compared as a signed char. A character not in the table
    // matches no row, so nothing is drawn.
    const auto c = static_cast<signed char>(text[0]);
    for (const Row& row : kGlyphs) {
        if (row.Ch != c) continue;
        // i shifts the glyph up and j shifts it right. Sat32 keeps x + j and y + i within int32 at
        // the edges of the range.
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j) row.Draw(Sat32(x + j), Sat32(y + i));
        // The first matching row ends the search, so each character draws at most one glyph.
        return;
    }
}

}  // namespace tavrin
