// Ten Greek letters drawn from straight segments in a cell of fontSize by
// fontSize pixels (lower left corner at x, y), in the text colour.
#pragma once

#include <cstdint>

namespace tavrin {

void DrawGlyphAlpha(int32_t x, int32_t y);
void DrawGlyphBeta(int32_t x, int32_t y);
void DrawGlyphGamma(int32_t x, int32_t y);
void DrawGlyphDelta(int32_t x, int32_t y);
void DrawGlyphCapDelta(int32_t x, int32_t y);
void DrawGlyphPhi(int32_t x, int32_t y);
void DrawGlyphKappa(int32_t x, int32_t y);
void DrawGlyphPi(int32_t x, int32_t y);
void DrawGlyphTau(int32_t x, int32_t y);
void DrawGlyphOmega(int32_t x, int32_t y);

// The glyph of text[0] ("a" alpha, "b" beta, "g" gamma, "d" delta, "D" capital
// Delta, "f" phi, "k" kappa, "p" pi, "t" tau, "o" omega; anything else draws
// nothing), n x n times, shifted by one pixel each, to make it n pixels thick.
void DrawSymbolGlyph(int32_t x, int32_t y, int32_t n, const char* text);

}  // namespace tavrin
