// The box style and the button-bar record shared by the windows (which fill
// the confirm button's record) and the button bars that draw them.
#pragma once

#include <cstdint>

namespace tavrin {

struct BoxStyleRec {
    int32_t BoxWidth;   // W
    int32_t CutLeft;    // L
    int32_t CutRight;   // R
    int32_t BoxHeight;  // H
    int32_t CutBottom;  // B
    int32_t CutTop;     // T
    int32_t EdgeDepth;  // D
    int32_t FaceColour0, FaceColour1, FaceColour2, FaceColour3;
    int32_t LightColour;
    int32_t DarkColour;
};

struct ButtonBarRec {
    BoxStyleRec Style;
    int32_t BarX, BarY;  // lower left corner of the bar
    int32_t LabelDx, LabelDy;
    const char* const* Labels;  // one text per button; null: no bar
    int32_t ButtonStates;       // button k (1-16) in bits 2(k - 1) and 2(k - 1) + 1
};

// The confirm button of the graphics windows, label "@Quit".
extern ButtonBarRec QuitButtonRec;

}  // namespace tavrin
