// Three-dimensional boxes and bars of up to 16 stacked buttons, their hit test
// by hotkey or left-button press, the wait among eight bars, and the confirm
// button of the graphics windows.
//
// A bar's button count is 1 + the index of its last non-zero 2-bit state, 1
// when all are zero; button 1 is the uppermost. States: 0 flat and hidden,
// 1 flat with a dark frame, 2 raised, 3 sunken.
#pragma once

#include <cstdint>

#include "display/graphics/button_rec.h"

namespace tavrin {

extern BoxStyleRec BoxStyle;  // 50, 0, 0, 20, 0, 0, 2, 0, 4, 5, 13, 8, 7 at load
// 0 at load; the button last hit; KeepValue while a bar draws its labels.
extern int32_t ChosenButton;

int32_t ButtonCount(int32_t states);
int32_t ButtonState(int32_t states, int32_t button);

void SetBoxStyle(int32_t width, int32_t cutLeft, int32_t cutRight, int32_t height,
                 int32_t cutBottom, int32_t cutTop, int32_t edgeDepth, int32_t face0, int32_t face1,
                 int32_t face2, int32_t face3, int32_t light, int32_t dark);
// One box with its lower left face corner at (x, y).
void DrawBox3D(int32_t x, int32_t y, int32_t state);
void DrawButtonBar(int32_t x, int32_t y, int32_t labelDx, int32_t labelDy,
                   const char* const* labels, int32_t states);
// The bar of a record, in the record's style; BoxStyle is left as it was.
void DrawButtonBarRec(const ButtonBarRec* rec);
// The button (1-based) chosen by the last key or press, 0 for none; toggles
// that button between 2 and 3 in the record.
int32_t HitButtonBar(ButtonBarRec* rec);
// Waits until a button of one of the bars (null bars are skipped) is chosen:
// (bar number << 8) | button. 0 once no window is left to give input.
int32_t WaitButtonBars(ButtonBarRec* bar1, ButtonBarRec* bar2, ButtonBarRec* bar3,
                       ButtonBarRec* bar4, ButtonBarRec* bar5, ButtonBarRec* bar6,
                       ButtonBarRec* bar7, ButtonBarRec* bar8);
// The y at which the label of button i is drawn.
int32_t ButtonBarItemY(const ButtonBarRec* rec, int32_t i);
// With both KeepValue: shows the confirm button and waits until it is
// chosen; otherwise places it (x, y from the frame's left and lower edge).
// Returns GrphCurWin.
int32_t ConfirmButton(int32_t x, int32_t y);

void ResetButtonState();

}  // namespace tavrin
