// Boxes, button bars, the hit test, the waits and the confirm button.
#include "display/graphics/buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using gdi::MessageKind;
using Strings = std::vector<std::string>;
constexpr int32_t K = KeepValue;

bool Has(const Strings& prims, const std::string& p) {
    return std::find(prims.begin(), prims.end(), p) != prims.end();
}

class ButtonsTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        OpenWindow();
    }

    // A press at user (x, y) and its release, one after the other as a person gives them.
    static std::vector<gdi::Message> Click(int32_t x, int32_t y) {
        return {{Handle(), MessageKind::ButtonDown, 0, 20 + x, 410 - y},
                {Handle(), MessageKind::ButtonUp, 0, 20 + x, 410 - y}};
    }
};

TEST_F(ButtonsTest, RaisedBoxHasLitUpperLeftAndShadedLowerRightEdges) {
    SetBoxStyle(60, K, K, 30, K, K, 1, K, K, K, K, K, K);
    DrawBox3D(100, 50, 2);
    EXPECT_EQ(Prims("rect"),
              (Strings{"rect 100 50 60 30 c5", "rect 99 50 1 30 c8", "rect 100 80 60 1 c8",
                       "rect 160 50 2 30 c7", "rect 100 48 60 2 c7"}));
    // Square corners split along their diagonal between the two edge colours.
    const Strings polys = Prims("poly");
    EXPECT_TRUE(Has(polys, "poly 160 80 160 81 161 81 160 80 c8"));
    EXPECT_TRUE(Has(polys, "poly 160 80 160 80 161 81 161 80 c7"));
    // One-point seams (drawn as lines of no length): highlight above, shadow below.
    EXPECT_EQ(Prims("line"), (Strings{"line 100 80 100 80 c15", "line 160 80 160 80 c15",
                                      "line 100 50 100 50 c0", "line 160 50 160 50 c0"}));
    EXPECT_EQ(GrphAttr.drawColour, 8);
}

TEST_F(ButtonsTest, StatesChooseTheFaceAndEdgeColours) {
    SetBoxStyle(60, K, K, 30, K, K, 1, K, K, K, K, K, K);
    struct Case {
        int32_t State;
        const char *Face, *Left, *Right;
        size_t Seams;
    } cases[] = {{0, "c0", "c0", "c0", 0},
                 {1, "c4", "c7", "c7", 0},
                 {2, "c5", "c8", "c7", 4},
                 {3, "c13", "c7", "c8", 4}};
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        DrawBox3D(100, 50, c.State);
        const Strings rects = Prims("rect");
        ASSERT_EQ(rects.size(), 5u);
        EXPECT_EQ(rects[0], std::string("rect 100 50 60 30 ") + c.Face) << c.State;
        EXPECT_EQ(rects[1], std::string("rect 99 50 1 30 ") + c.Left) << c.State;
        EXPECT_EQ(rects[3], std::string("rect 160 50 2 30 ") + c.Right) << c.State;
        EXPECT_EQ(Prims("line").size(), c.Seams) << c.State;
    }
    // Sunken: the seams' colours swap.
    EXPECT_EQ(Prims("line")[0], "line 100 80 100 80 c0");
}

TEST_F(ButtonsTest, BarStacksItsButtonsUnderOneOuterBox) {
    SetBoxStyle(50, K, K, 100, K, K, 2, K, K, K, K, K, K);
    const char* labels[] = {"@One", "Tw@o", "Three"};
    DrawButtonBar(10, 20, 3, 0, labels, 0x2e);  // states 2, 3, 2
    const Strings rects = Prims("rect");
    // n = 3: buttons 29 high at pitch 34 in an outer box 98 high, faded to face 1.
    for (const char* r : {"rect 10 20 50 98 c4", "rect 10 88 50 29 c5", "rect 10 54 50 29 c13",
                          "rect 10 20 50 29 c5"})
        EXPECT_TRUE(Has(rects, r)) << r;
    EXPECT_EQ(Prims("text"),
              (Strings{"text 13 100 '_' c8", "text 13 99 'One' c8", "text 13 66 '  _' c15",
                       "text 13 65 'Two' c15", "text 13 31 'Three' c8"}));
    EXPECT_EQ(BoxStyle.BoxHeight, 100);
    EXPECT_EQ(ChosenButton, 0);

    // The record's own style; ButtonBarItemY gives where each label went.
    ButtonBarRec rec{BoxStyle, 10, 20, 3, 0, labels, 0x2e};
    rec.Style.FaceColour2 = 9;
    SetBoxStyle(K, K, K, 5, K, K, K, K, K, K, K, K, K);
    gdi::ClearRecordedCalls();
    DrawButtonBarRec(&rec);
    EXPECT_TRUE(Has(Prims("rect"), "rect 10 88 50 29 c9"));
    EXPECT_EQ(BoxStyle.BoxHeight, 5);
    EXPECT_EQ(BoxStyle.FaceColour2, 5);
    EXPECT_EQ((std::vector<int32_t>{ButtonBarItemY(&rec, 1), ButtonBarItemY(&rec, 2),
                                    ButtonBarItemY(&rec, 3)}),
              (std::vector<int32_t>{99, 65, 31}));

    // A hidden first button leaves a flat box and no labels.
    SetBoxStyle(K, K, K, 100, K, K, K, K, K, K, K, K, K);
    gdi::ClearRecordedCalls();
    DrawButtonBar(10, 20, 3, 0, labels, 0x2c);
    EXPECT_EQ(Prims("rect")[0], "rect 10 20 50 98 c0");
    EXPECT_TRUE(Prims("text").empty());
    EXPECT_EQ(ButtonCount(0), 1);
    EXPECT_EQ(ButtonCount(static_cast<int32_t>(0x80000000)), 16);
}

TEST_F(ButtonsTest, HitTestByHotkeyOrStrictlyInsideAClick) {
    const char* labels[] = {"@one", "t@wo", "three"};
    ButtonBarRec rec{BoxStyle, 10, 50, 0, 0, labels, 0x16};  // states 2, 1, 1
    rec.Style.BoxHeight = 90;                                // three buttons of 30
    struct Case {
        int32_t ClickX, ClickY, Char, Hit;
    } cases[] = {
        {20, 81, 27, 2},  {20, 80, 27, 0}, {20, 139, 27, 1}, {20, 51, 27, 3},
        {20, 50, 27, 0},  {10, 81, 27, 0}, {60, 81, 27, 0},  {0, 0, 'w', 2},
        {0, 0, 'W', 0},   {0, 0, 'o', 1},  {20, 60, 'o', 3},  // a press inside the bar wins over
                                                              // the hotkey
        {20, 80, 'o', 1},  // on a boundary the press hits nothing
    };
    for (const Case& c : cases) {
        rec.ButtonStates = 0x16;
        GrphInput.clickX = c.ClickX;
        GrphInput.clickY = c.ClickY;
        GrphInput.lastChar = c.Char;
        EXPECT_EQ(HitButtonBar(&rec), c.Hit) << c.ClickX << "," << c.ClickY << " " << c.Char;
        EXPECT_EQ(ChosenButton, c.Hit);
    }
    // Raised and sunken toggle; a flat button keeps its state.
    GrphInput = {};
    GrphInput.lastChar = 'o';
    rec.ButtonStates = 0x16;
    EXPECT_EQ(HitButtonBar(&rec), 1);
    EXPECT_EQ(rec.ButtonStates, 0x17);
    EXPECT_EQ(HitButtonBar(&rec), 1);
    EXPECT_EQ(rec.ButtonStates, 0x16);
    GrphInput.lastChar = 'w';
    EXPECT_EQ(HitButtonBar(&rec), 2);
    EXPECT_EQ(rec.ButtonStates, 0x16);
    EXPECT_EQ(HitButtonBar(nullptr), 0);
}

TEST_F(ButtonsTest, WaitAmongBarsReturnsTheBarAndTheButton) {
    const char* labels[] = {"@one", "t@wo", "three"};
    ButtonBarRec far{BoxStyle, 300, 50, 0, 0, labels, 0x2a};
    ButtonBarRec bar{BoxStyle, 10, 50, 0, 0, labels, 0x2a};
    far.Style.BoxHeight = bar.Style.BoxHeight = 90;
    GrphInput.lastChar = 27;
    gdi::FeedInputWhenIdle(Click(20, 81));
    EXPECT_EQ(WaitButtonBars(&far, nullptr, &bar, nullptr, nullptr, nullptr, nullptr, nullptr),
              0x302);
    EXPECT_EQ(bar.ButtonStates, 0x2e);
    EXPECT_EQ(far.ButtonStates, 0x2a);
    EXPECT_EQ(GrphInput.clickX, 0);
    EXPECT_EQ(GrphInput.clickY, 0);
    EXPECT_EQ(GrphInput.lastChar, 27);

    // Keys count too; with the window gone the wait ends with nothing chosen.
    gdi::FeedInputWhenIdle(Typed({'O'}));
    EXPECT_EQ(WaitButtonBars(nullptr, &bar, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0x201);
    gdi::FeedInputWhenIdle({{Handle(), MessageKind::Close}});
    EXPECT_EQ(WaitButtonBars(&bar, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
}

TEST_F(ButtonsTest, ConfirmButtonIsPlacedInTheFrameAndWaitsForItsHotkeyOrAPress) {
    GrphSetOrigin(1, 10, 20);
    EXPECT_EQ(ConfirmButton(30, 40), 1);
    EXPECT_EQ(QuitButtonRec.BarX, 30 - 10 - 20);
    EXPECT_EQ(QuitButtonRec.BarY, 40 - 20 - 20);
    EXPECT_EQ(QuitButtonRec.ButtonStates, 1);
    GrphSetOrigin(1, 0, 0);  // it keeps its place in the frame
    EXPECT_EQ(QuitButtonRec.BarX, 10);
    EXPECT_EQ(QuitButtonRec.BarY, 20);
    ConfirmButton(5, 5);

    struct Case {
        const char* Name;
        std::vector<gdi::Message> Input;
        bool Chosen;
    } cases[] = {
        {"Shift then q", Typed({'Q', 16, 'Q'}), true},  // a plain q is not its hotkey
        {"press", Click(0, -10), true},
        {"q alone", Typed({'Q'}), false},
    };
    for (Case& c : cases) {
        gdi::ClearRecordedCalls();
        platform::UseManualClock({2026, 1, 1, 0, 0, 0, 0});
        if (!c.Chosen) c.Input.push_back({Handle(), MessageKind::Close});
        gdi::FeedInputWhenIdle(c.Input);
        EXPECT_EQ(ConfirmButton(K, K), 1) << c.Name;
        const Strings rects = Prims("rect");
        // Raised (face 11) first, then, once chosen, sunken (face 10) for half a second.
        EXPECT_EQ(Has(rects, "rect -15 -15 35 15 c11"), true) << c.Name;
        EXPECT_EQ(Has(rects, "rect -15 -15 35 15 c10"), c.Chosen) << c.Name;
        EXPECT_EQ(platform::ManualSleptMs(), 500) << c.Name;
        EXPECT_EQ(QuitButtonRec.ButtonStates, 1);
        EXPECT_EQ(GrphWinSlot[1].quitShown, 0);
        EXPECT_EQ(GrphInput.lastChar, 27);
        EXPECT_EQ(GrphAttr.drawColour, 8);
    }
}

}  // namespace
}  // namespace tavrin::test
