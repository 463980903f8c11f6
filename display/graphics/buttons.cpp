// Boxes, button bars, their hit test and wait, and the confirm button.
#include "display/graphics/buttons.h"

#include <cstdint>
#include <iterator>

#include "display/graphics/arith.h"
#include "display/graphics/charts.h"
#include "display/graphics/graphics.h"
#include "platform/clock/clock.h"

namespace tavrin {

using grph::Sat32;

// The style DrawBox3D draws with. Its fields run W, L, R, H, B, T, D, four face colours, light,
// dark, which is the order SetBoxStyle takes its arguments in; ResetButtonState copies
// kBoxStyleAtLoad back over it.
BoxStyleRec BoxStyle = {50, 0, 0, 20, 0, 0, 2, 0, 4, 5, 13, 8, 7};
int32_t ChosenButton = 0;

namespace {

constexpr int kButtons = 16;
constexpr int kHotkeyChars = 81;
constexpr int32_t kConfirmPauseMs = 500;

const BoxStyleRec kBoxStyleAtLoad = {50, 0, 0, 20, 0, 0, 2, 0, 4, 5, 13, 8, 7};

// Rect, Quad and Seam take 64-bit coordinates, so sums such as x + W + D are formed without
// overflow. Each coordinate is then saturated to 32 bits for the drawing call.
void Rect(int64_t x, int64_t y, int64_t w, int64_t h) {
    GrphFillRect(Sat32(x), Sat32(y), Sat32(w), Sat32(h));
}

void Quad(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3, int64_t x4,
          int64_t y4) {
    GrphFillPolygon(Sat32(x1), Sat32(y1), Sat32(x2), Sat32(y2), Sat32(x3), Sat32(y3), Sat32(x4),
                    Sat32(y4));
}

void Seam(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    GrphLine(Sat32(x1), Sat32(y1), Sat32(x2), Sat32(y2));
}

// Waits for a key or a press; false once no window is left to give one (a key
// not yet cleared is reported on every poll, so the window is checked first).
bool WaitKeyOrPress() {
    while (GrphCurrentWindowLive()) {
        // Either of the two low bits of the result counts as input; otherwise the thread yields
        // and the window is checked again.
        if ((GrphWaitInput(&GrphInput.idle, &GrphInput.clickX, &GrphInput.clickY,
                           &GrphInput.lastChar) &
             3) != 0)
            return true;
        GrphYield();
    }
    return false;
}

// The hotkey of a label: the character after its first "@" among its first
// 81; -1 for none, also when the "@" ends the label (a key without a
// character, whose character is 0, must not match it).
int32_t Hotkey(const char* label) {
    if (!label) return -1;
    for (int i = 0; i < kHotkeyChars && label[i] != '\0'; ++i)
        if (label[i] == '@')
            return label[i + 1] != '\0' ? static_cast<unsigned char>(label[i + 1]) : -1;
    return -1;
}

}  // namespace

// Scans down from button 16 and returns the first button with a non-zero state. States 0x20
// (button 3 in state 2) give 3; states 0 give 1, so a bar has at least one button.
int32_t ButtonCount(int32_t states) {
    for (int32_t k = kButtons; k >= 1; --k)
        if (ButtonState(states, k) != 0) return k;
    return 1;
}

// Buttons out of range read as 0. The word is shifted as unsigned, so button 16, in the sign bits,
// reads 0 to 3. States 0x9 give button 1 state 1 and button 2 state 2.
int32_t ButtonState(int32_t states, int32_t button) {
    if (button < 1 || button > kButtons) return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(states) >> (2 * (button - 1))) & 3);
}

// The two arrays are parallel, so their orders must match. An argument equal to KeepValue leaves
// its field unchanged.
void SetBoxStyle(int32_t width, int32_t cutLeft, int32_t cutRight, int32_t height,
                 int32_t cutBottom, int32_t cutTop, int32_t edgeDepth, int32_t face0, int32_t face1,
                 int32_t face2, int32_t face3, int32_t light, int32_t dark) {
    int32_t* fields[] = {&BoxStyle.BoxWidth,    &BoxStyle.CutLeft,     &BoxStyle.CutRight,
                         &BoxStyle.BoxHeight,   &BoxStyle.CutBottom,   &BoxStyle.CutTop,
                         &BoxStyle.EdgeDepth,   &BoxStyle.FaceColour0, &BoxStyle.FaceColour1,
                         &BoxStyle.FaceColour2, &BoxStyle.FaceColour3, &BoxStyle.LightColour,
                         &BoxStyle.DarkColour};
    const int32_t values[] = {width, cutLeft, cutRight, height, cutBottom, cutTop, edgeDepth,
                              face0, face1,   face2,    face3,  light,     dark};
    for (size_t i = 0; i < std::size(fields); ++i)
        if (values[i] != KeepValue) *fields[i] = values[i];
}

// y grows upward, so the upper edge is at y + H. The face is a rectangle from x + L to x + W - R,
// plus two side quads whose corners are cut by B at the bottom and T at the top. States 0 to 3
// pick FaceColour0 to FaceColour3. The D-deep upper-left edges are light for state 2 and dark for
// states 1 and 3; the lower-right edges are dark for states 1 and 2 and light for state 3. So
// state 2 looks raised and state 3 sunken, while state 0 leaves the edges in the face colour.
void DrawBox3D(int32_t x0, int32_t y0, int32_t state) {
    GrphDrawEnter();
    const GrphAttrRec saved = GrphAttr;
    const BoxStyleRec& s = BoxStyle;
    const int64_t x = x0, y = y0, W = s.BoxWidth, L = s.CutLeft, R = s.CutRight, H = s.BoxHeight,
                  B = s.CutBottom, T = s.CutTop, D = s.EdgeDepth;
    const int32_t faces[4] = {s.FaceColour0, s.FaceColour1, s.FaceColour2, s.FaceColour3};
    if (state >= 0 && state <= 3) GrphAttr.drawColour = faces[state];
    Rect(x + L, y, W - L - R, H);
    Quad(x + L, y, x, y + B, x, y + H - T, x + L, y + H);
    Quad(x + W - R, y, x + W - R, y + H, x + W, y + H - T, x + W, y + B);
    if (D > 0) {
        // Left and upper edges.
        if (state == 2) GrphAttr.drawColour = s.LightColour;
        if (state == 1 || state == 3) GrphAttr.drawColour = s.DarkColour;
        if (R == 0 || T == 0)
            Quad(x + W - R, y + H, x + W - R, y + H + D, x + W + D, y + H + D, x + W, y + H);
        if (L == 0 || B == 0)
            Quad(x, y, x - D, y - D, x - D, y + B, x, y + B);
        else
            Quad(x + L, y, x + L, y - D, x - D, y + B, x, y + B);
        Rect(x - D, y + B, D, H - B - T);
        if (L == 0 || T == 0) {
            Quad(x, y + H - T, x - D, y + H - T, x - D, y + H + D, x, y + H);
            Quad(x, y + H, x - D, y + H + D, x + L, y + H + D, x + L, y + H);
        } else {
            Quad(x, y + H - T, x - D, y + H - T, x + L, y + H + D, x + L, y + H);
        }
        Rect(x + L, y + H, W - L - R, D);
        // Right and lower edges, one unit thicker.
        if (state == 1 || state == 2) GrphAttr.drawColour = s.DarkColour;
        if (state == 3) GrphAttr.drawColour = s.LightColour;
        if (L == 0 || B == 0) Quad(x, y, x + L, y, x + L, y - D, x - D, y - D);
        if (R == 0 || T == 0)
            Quad(x + W, y + H - T, x + W, y + H, x + W + D, y + H + D, x + W + D, y + H - T);
        else
            Quad(x + W - R, y + H, x + W - R, y + H + D, x + W + D, y + H - T, x + W, y + H - T);
        Rect(x + W, y + B, D + 1, H - B - T);
        if (R == 0 || B == 0) {
            Quad(x + W, y + B, x + W + D, y + B, x + W + D, y - D, x + W, y);
            Quad(x + W - R, y, x + W, y, x + W + D, y - D, x + W - R, y - D);
        } else {
            Quad(x + W, y + B, x + W + D, y + B, x + W - R, y - D, x + W - R, y);
        }
        Rect(x + L, y - D - 1, W - L - R, D + 1);
    }
    // Seams are thin lines along the joints between edge pieces. They are drawn for a raised box,
    // or for a sunken one whose light and dark colours differ. The highlight never equals the
    // light colour and the shadow never equals the dark one; with light 8 and dark 7 they are 15
    // and 0. The first group is drawn in highlight for state 2 and the second in shadow, and state
    // 3 swaps them.
    if (D >= 1 && (state == 2 || (state == 3 && s.LightColour != s.DarkColour))) {
        const int32_t highlight = s.LightColour == 8 ? 15 : 8;
        const int32_t shadow = s.DarkColour == 7 ? 0 : 7;
        GrphAttr.drawColour = state == 2 ? highlight : shadow;
        if (L == 0 || T == 0)
            Seam(x - D + 1, y + H + D - 1, x, y + H);
        else
            Seam(x - D + 1, y + H - T, x, y + H - T);
        if (L >= 1 && T >= 1) Seam(x + L, y + H, x + L, y + H + D - 1);
        if (R == 0 || T == 0)
            Seam(x + W, y + H, x + W + D - 1, y + H + D - 1);
        else
            Seam(x + W - R, y + H, x + W - R, y + H + D - 1);
        if (L >= 1 && B >= 1) Seam(x - D + 1, y + B, x, y + B);
        GrphAttr.drawColour = state == 2 ? shadow : highlight;
        if (R >= 1 && T >= 1) Seam(x + W, y + H - T, x + W + D - 1, y + H - T);
        if (L == 0 || B == 0)
            Seam(x - D + 1, y - D + 1, x, y);
        else
            Seam(x + L, y, x + L, y - D + 1);
        if (R >= 1 && B >= 1) Seam(x + W - R, y, x + W - R, y - D + 1);
        if (R == 0 || B == 0)
            Seam(x + W, y, x + W + D - 1, y - D + 1);
        else
            Seam(x + W, y + B, x + W + D - 1, y + B);
    }
    GrphAttr.backColour = saved.backColour;
    GrphAttr.axisColour = saved.axisColour;
    GrphAttr.drawColour = saved.drawColour;
    GrphAttr.textColour = saved.textColour;
    GrphDrawLeave();
}

// Stacks n buttons inside one frame box. Each button is h high at pitch p = h + 2D + 1, and the
// frame is resized to fit the stack. For H 20, D 2, n 3: h = 24 / 3 - 5 = 3, p = 8, frame 8 * 3 -
// 4 = 20. Button k sits at y + (n - k) * p, so button 1 is on top.
void DrawButtonBar(int32_t x, int32_t y, int32_t labelDx, int32_t labelDy,
                   const char* const* labels, int32_t states) {
    GrphDrawEnter();
    const BoxStyleRec saved = BoxStyle;
    const int32_t savedChosen = ChosenButton;
    const int64_t n = ButtonCount(states);
    const int64_t H = BoxStyle.BoxHeight, D = BoxStyle.EdgeDepth;
    int64_t h = H, outer = H;
    if (n >= 2) {
        h = (H + 2 * D) / n - 2 * D - 1;
        outer = (h + 2 * D + 1) * n - 2 * D;
    }
    const int64_t p = h + 2 * D + 1;
    BoxStyle.BoxHeight = Sat32(outer);
    // When button 1 is hidden, the bar is only a flat frame in FaceColour0, with no buttons or
    // labels. Otherwise the frame is drawn in state 1 with light and dark both FaceColour1.
    const bool shown = ButtonState(states, 1) != 0;
    if (shown) {
        BoxStyle.LightColour = BoxStyle.DarkColour = BoxStyle.FaceColour1;
        DrawBox3D(x, y, 1);
    } else {
        DrawBox3D(x, y, 0);
    }
    BoxStyle.LightColour = saved.LightColour;
    BoxStyle.DarkColour = saved.DarkColour;
    BoxStyle.BoxHeight = Sat32(h);
    if (shown) {
        for (int32_t k = 1; k <= n; ++k) {
            if (ButtonState(states, k) == 0) BoxStyle.FaceColour0 = BoxStyle.FaceColour1;
            DrawBox3D(x, Sat32(int64_t{y} + (n - k) * p), ButtonState(states, k));
        }
        // KeepValue here makes DrawChartLegend give hidden buttons' labels FaceColour1 instead of
        // the back colour.
        ChosenButton = KeepValue;
        DrawChartLegend(Sat32(int64_t{x} + labelDx),
                        Sat32(int64_t{y} + labelDy - p / 2 - D + GrphTextDrop), Sat32(p * n),
                        labels, states);
    }
    BoxStyle.FaceColour0 = saved.FaceColour0;
    ChosenButton = savedChosen;
    BoxStyle.BoxHeight = saved.BoxHeight;
    GrphDrawLeave();
}

void DrawButtonBarRec(const ButtonBarRec* rec) {
    if (!rec) return;
    const BoxStyleRec saved = BoxStyle;
    BoxStyle = rec->Style;
    DrawButtonBar(rec->BarX, rec->BarY, rec->LabelDx, rec->LabelDy, rec->Labels, rec->ButtonStates);
    BoxStyle = saved;
}

// A hotkey match picks a button first, and a press strictly inside the bar overrides it. With
// BoxHeight 20 and 3 buttons the step is 6, and button 1 takes offsets 13 to 17 above BarY. A
// press on a boundary such as offset 12 matches no slot and leaves the hotkey result.
int32_t HitButtonBar(ButtonBarRec* rec) {
    if (!rec) return 0;
    GrphDrawEnter();
    ChosenButton = 0;
    int32_t hit = 0;
    const int32_t n = ButtonCount(rec->ButtonStates);
    const int64_t step = rec->Style.BoxHeight / n;
    if (rec->Labels) {
        for (int32_t i = 1; i <= n; ++i) {
            if (Hotkey(rec->Labels[i - 1]) == GrphInput.lastChar) {
                hit = i;
                break;
            }
        }
    }
    const int64_t cx = GrphInput.clickX, cy = GrphInput.clickY;
    const int64_t bx = rec->BarX, by = rec->BarY;
    if (cx > bx && cx < bx + rec->Style.BoxWidth && cy > by && cy < by + rec->Style.BoxHeight) {
        for (int32_t i = n; i >= 1; --i) {
            if (cy > by + (n - i) * step && cy < by + (n - i + 1) * step) {
                hit = i;
                break;
            }
        }
    }
    if (hit < 1) {
        GrphDrawLeave();
        return 0;
    }
    // Adding the pair's low bit turns state 2 into 3, and subtracting it turns 3 into 2. States 0
    // and 1 stay as they are but still count as a hit.
    const uint32_t bit = uint32_t{1} << (2 * (hit - 1));
    auto word = static_cast<uint32_t>(rec->ButtonStates);
    const int32_t state = ButtonState(rec->ButtonStates, hit);
    if (state == 2) word += bit;
    if (state == 3) word -= bit;
    rec->ButtonStates = static_cast<int32_t>(word);
    GrphDrawLeave();
    ChosenButton = hit;
    return hit;
}

// Tests the bars in argument order, so an earlier bar wins when one key matches several. After a
// hit, the press moves to (0, 0) and the key becomes 27, so the consumed input is not left in
// GrphInput. Bar 2, button 3 returns (2 << 8) | 3 = 515.
int32_t WaitButtonBars(ButtonBarRec* bar1, ButtonBarRec* bar2, ButtonBarRec* bar3,
                       ButtonBarRec* bar4, ButtonBarRec* bar5, ButtonBarRec* bar6,
                       ButtonBarRec* bar7, ButtonBarRec* bar8) {
    ButtonBarRec* const bars[] = {bar1, bar2, bar3, bar4, bar5, bar6, bar7, bar8};
    for (;;) {
        if (!WaitKeyOrPress()) return 0;
        for (int32_t k = 1; k <= 8; ++k) {
            if (bars[k - 1] && HitButtonBar(bars[k - 1]) > 0) {
                GrphInput.clickX = 0;
                GrphInput.clickY = 0;
                GrphInput.lastChar = 27;
                return (ChosenButton & 255) | (k << 8);
            }
        }
    }
}

// Recomputes DrawButtonBar's h, p and legend base from the record's own style. It then gives the y
// that Legend uses for the shown text of item i - 1: the legend top, less (i - 1) pitches and half
// the font size.
int32_t ButtonBarItemY(const ButtonBarRec* rec, int32_t i) {
    if (!rec) return 0;
    const int64_t n = ButtonCount(rec->ButtonStates);
    const int64_t H = rec->Style.BoxHeight, D = rec->Style.EdgeDepth;
    const int64_t h = n >= 2 ? (H + 2 * D) / n - 2 * D - 1 : H;
    const int64_t p = h + 2 * D + 1;
    const int64_t base = int64_t{rec->BarY} + rec->LabelDy - p / 2 - D + GrphTextDrop;
    return Sat32(base + p * n - (int64_t{i} - 1) * p - 6 * int64_t{GrphAttr.fontSize} / 12);
}

int32_t ConfirmButton(int32_t x, int32_t y) {
    const int32_t savedDraw = GrphAttr.drawColour;
    const int32_t savedText = GrphAttr.textColour;
    GrphAttr.drawColour = 0;
    GrphAttr.textColour = 0;
    if (x == KeepValue && y == KeepValue) {
        // The button is raised while waiting. A key or press left over from before is tested
        // before the first wait, so it can choose the button at once.
        QuitButtonRec.ButtonStates = 2;
        GrphRefreshWin(GrphCurWin, 0);
        // Ends when the button is chosen, or when no window is left to choose it.
        while (HitButtonBar(&QuitButtonRec) == 0)
            if (!WaitKeyOrPress()) break;
        GrphInput.clickX = 0;
        GrphInput.clickY = 0;
        GrphInput.lastChar = 27;
        // Shown sunken for kConfirmPauseMs, then hidden. The final state 1 is stored without a
        // refresh.
        QuitButtonRec.ButtonStates = 3;
        GrphRefreshWin(GrphCurWin, 0);
        platform::SleepMs(kConfirmPauseMs);
        QuitButtonRec.ButtonStates = 0;
        GrphRefreshWin(GrphCurWin, 0);
        QuitButtonRec.ButtonStates = 1;
        if (GrphCurWin >= 1 && GrphCurWin <= 4) GrphWinSlot[GrphCurWin].quitShown = 0;
    } else {
        GrphConfirmPos = {x, y};
        const GrphWinSlotRec& cur =
            GrphWinSlot[GrphCurWin >= 1 && GrphCurWin <= 4 ? GrphCurWin : 0];
        // x and y are window coordinates. The window origin and the left and bottom margins are
        // taken off to get bar coordinates; window numbers outside 1 to 4 use slot 0.
        QuitButtonRec.BarX = Sat32(int64_t{x} - cur.originX - kGrphMarginLeft);
        QuitButtonRec.BarY = Sat32(int64_t{y} - cur.originY - kGrphMarginBottom);
        QuitButtonRec.ButtonStates = 1;
    }
    GrphAttr.drawColour = savedDraw;
    GrphAttr.textColour = savedText;
    return GrphCurWin;
}

void ResetButtonState() {
    BoxStyle = kBoxStyleAtLoad;
    ChosenButton = 0;
}

}  // namespace tavrin
