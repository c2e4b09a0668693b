// The mini window's arithmetic as pure functions: where it opens (first time and again), how a
// drag moves and resizes it, its grips, its indicators, and a stream state's colour and words.
#include "view/mainwindow/mini_window_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "broadcast/stream_channel.h"

namespace {

using ui::Bounds;

// Pins the mini window's geometry and state tables with literal numbers, so no window or
// broadcaster is needed. The preview's aspect ratio feeds the placement, where it turns a width
// into a height, and a drag does the same with the ratio it is given. Hit codes, indicator squares
// and stream states are checked on their own. Results are whole pixels with fractions dropped,
// which is why many expected values sit just below the exact quotient.
TEST(MiniWindowLayout, PreviewAspectFallsBackToSixteenNinthsWithoutAHeight) {
    EXPECT_DOUBLE_EQ(ui::PreviewAspect(958, 538), 958.0 / 538.0);
    EXPECT_DOUBLE_EQ(ui::PreviewAspect(958, 0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(ui::PreviewAspect(0, 0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(ui::PreviewAspect(958, -3), 16.0 / 9.0);
}

TEST(MiniWindowLayout, PlacementFirstTimeAndFromTheSavedGeometry) {
    struct Case {
        const char* name;
        // Empty stands for a first opening, when position and size are worked out from the work
        // area.
        std::optional<Bounds> saved;
        int workWidth, workHeight;
        double aspect;
        Bounds expected;
    };
    const double preview = 958.0 / 538.0;
    // On 1920 x 1040 the first window is 480 wide, and 480 / (958 / 538) = 269.6 gives the height
    // 269. The margin of 104 is a tenth of the work height: x = 1920 - 480 - 104 = 1336. A saved
    // window keeps its size and is moved on an axis where it lies wholly outside: y 1100 becomes
    // 1040 - 269 = 771, and x -600 becomes 0 because its right edge is at -120. At x -100 the
    // right edge is at 380, so it stays.
    const Case cases[] = {
        {"first window on a 1920 x 1040 work area", std::nullopt, 1920, 1040, preview, {1336, 104, 480, 269}},
        {"first window, preview of no height", std::nullopt, 1920, 1080, ui::PreviewAspect(958, 0),
         {1332, 108, 480, 270}},
        {"saved geometry on the screen is reused", Bounds{200, 300, 600, 337}, 1920, 1040, preview,
         {200, 300, 600, 337}},
        {"saved below the work area: its bottom meets the work area's height", Bounds{200, 1100, 480, 269}, 1920,
         1040, preview, {200, 771, 480, 269}},
        {"saved right of the work area", Bounds{2500, 100, 480, 269}, 1920, 1040, preview, {1440, 100, 480, 269}},
        {"saved wholly left of and above the origin", Bounds{-600, -400, 480, 269}, 1920, 1040, preview,
         {0, 0, 480, 269}},
        {"saved off every screen on both axes", Bounds{-5000, 9000, 480, 269}, 1920, 1040, preview,
         {0, 771, 480, 269}},
        {"partly left of the origin stays", Bounds{-100, 50, 480, 269}, 1920, 1040, preview, {-100, 50, 480, 269}},
    };
    for (const Case& c : cases) {
        const ui::MiniPlacement placed = ui::PlaceMiniWindow(c.saved, c.workWidth, c.workHeight, c.aspect, 360);
        EXPECT_EQ(placed.bounds, c.expected) << c.name;
        // Must hold before save is dereferenced below; the geometry to save is the corrected one,
        // not the one passed in.
        ASSERT_TRUE(placed.save) << c.name;
        EXPECT_EQ(*placed.save, c.expected) << c.name;
    }
}

TEST(MiniWindowLayout, AWorkAreaWithoutSizeGivesTheMinimumWidthAndSavesNothing) {
    // One side of zero or less is enough to count as no work area. The height still follows the
    // aspect: 540 / (16 / 9) = 303.75, cut to 303.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1920, 0}, std::pair{0, 1040}, std::pair{-5, -5}}) {
        const ui::MiniPlacement placed = ui::PlaceMiniWindow(std::nullopt, w, h, 16.0 / 9.0, 540);
        EXPECT_EQ(placed.bounds, (Bounds{0, 0, 540, 303})) << w << "x" << h;
        EXPECT_FALSE(placed.save) << w << "x" << h;
    }
    // A saved geometry is not spoilt by a screen that is briefly gone.
    const ui::MiniPlacement again = ui::PlaceMiniWindow(Bounds{10, 10, 480, 270}, 0, 0, 16.0 / 9.0, 360);
    EXPECT_FALSE(again.save);
}

TEST(MiniWindowLayout, DragStepsByModeWithTheWidthLimitsAndAlt) {
    struct Case {
        const char* name;
        int mode, dx, dy;
        bool alt;
        Bounds expected;
    };
    // 480 x 270 at (1000, 100); limits 360 and 1920; aspect 16/9.
    const Bounds start{1000, 100, 480, 270};
    // Both width limits are exclusive, and a step that reaches one is refused as a whole instead
    // of being clamped: 480 + 1440 = 1920 gives back the start bounds, while 1439 gives 1919 x
    // 1079. With Alt a refused width also drops the height change. A bottom-left drag keeps the
    // right edge at 1480, so dx 119 gives x 1119 and width 361; at 120 the left edge stays put
    // too.
    const Case cases[] = {
        {"move", ui::kMiniDragMove, -30, 25, false, {970, 125, 480, 270}},
        {"move with Alt leaves the height", ui::kMiniDragMove, 5, 5, true, {1005, 105, 480, 270}},
        {"bottom-right grows, height by the aspect", ui::kMiniDragBottomRight, 160, 7, false, {1000, 100, 640, 360}},
        {"bottom-right with Alt: the height follows the cursor", ui::kMiniDragBottomRight, 160, 7, true,
         {1000, 100, 640, 277}},
        {"bottom-right stops at the maximum width", ui::kMiniDragBottomRight, 1440, 0, false, {1000, 100, 480, 270}},
        {"bottom-right just below the maximum", ui::kMiniDragBottomRight, 1439, 0, false, {1000, 100, 1919, 1079}},
        {"bottom-right stops at the minimum width", ui::kMiniDragBottomRight, -120, 0, false, {1000, 100, 480, 270}},
        {"bottom-right just above the minimum", ui::kMiniDragBottomRight, -119, 0, false, {1000, 100, 361, 203}},
        {"outside the limits with Alt: width and height kept", ui::kMiniDragBottomRight, -200, 40, true,
         {1000, 100, 480, 270}},
        {"bottom-left moves the left edge", ui::kMiniDragBottomLeft, -80, 0, false, {920, 100, 560, 315}},
        {"bottom-left shrinks to just above the minimum", ui::kMiniDragBottomLeft, 119, 0, false,
         {1119, 100, 361, 203}},
        {"bottom-left stops at the minimum", ui::kMiniDragBottomLeft, 120, 0, false, {1000, 100, 480, 270}},
        {"no drag changes nothing", ui::kMiniDragNone, 50, 50, false, {1000, 100, 480, 270}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::DragMiniWindow(start, c.mode, c.dx, c.dy, 360, 1920, 16.0 / 9.0, c.alt), c.expected) << c.name;
}

TEST(MiniWindowLayout, GripSquaresInTheBottomCorners) {
    struct Case {
        int x, y, code;
    };
    // 480 x 270, grips of 16.
    const Case cases[] = {
        {0, 269, ui::kMiniHitBottomLeft},   {15, 254, ui::kMiniHitBottomLeft}, {16, 260, ui::kMiniHitClient},
        {5, 253, ui::kMiniHitClient},       {479, 269, ui::kMiniHitBottomRight}, {464, 254, ui::kMiniHitBottomRight},
        {463, 260, ui::kMiniHitClient},     {240, 135, ui::kMiniHitClient},      {0, 0, ui::kMiniHitClient},
        {479, 0, ui::kMiniHitClient},       {480, 269, ui::kMiniHitClient},      {-1, 269, ui::kMiniHitClient},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::MiniHitTest(c.x, c.y, 480, 270, 16), c.code) << c.x << "," << c.y;
}

TEST(MiniWindowLayout, IndicatorsRunLeftFromTheBottomRightCorner) {
    // 2 % of 480 is 9 (a fifth of it 1): 9-pixel squares 10 apart, 18 in from the corner.
    EXPECT_EQ(ui::ArrangeMiniIndicators(480, 244, 3),
              (std::vector<Bounds>{{462, 226, 9, 9}, {452, 226, 9, 9}, {442, 226, 9, 9}}));
    // At desktop size: 38-pixel squares 45 apart.
    EXPECT_EQ(ui::ArrangeMiniIndicators(1920, 1054, 2), (std::vector<Bounds>{{1844, 978, 38, 38}, {1799, 978, 38, 38}}));
    EXPECT_TRUE(ui::ArrangeMiniIndicators(480, 244, 0).empty());
    // Too narrow for a square: no size, nothing breaks.
    EXPECT_EQ(ui::ArrangeMiniIndicators(40, 20, 1), (std::vector<Bounds>{{40, 20, 0, 0}}));
}

TEST(MiniWindowLayout, StateToColourKindColourAndText) {
    struct Case {
        int state;
        int kind;
        int colorId;
        const char* text;  // with the core's message "Server said no"
        const char* textWithoutMessage;
    };
    // Values outside the known states, 0 and negative ones included, fall back to the closed look.
    // The core's message replaces the text in the two error states but not in the others, and an
    // empty message leaves the word "error".
    const Case cases[] = {
        {ChannelState::kConnecting, ui::kMiniKindYellow, 7, "connecting", "connecting"},
        {ChannelState::kStreaming, ui::kMiniKindGreen, 5, "streaming", "streaming"},
        {ChannelState::kStreamingToo, ui::kMiniKindGreen, 5, "streaming", "streaming"},
        {ChannelState::kPaused, ui::kMiniKindBlue, 6, "paused", "paused"},
        {ChannelState::kDisconnecting, ui::kMiniKindYellow, 7, "disconnecting", "disconnecting"},
        {ChannelState::kClosed, ui::kMiniKindNone, 3, "closed", "closed"},
        {ChannelState::kError, ui::kMiniKindRed, 4, "Server said no", "error"},
        {ChannelState::kErrorToo, ui::kMiniKindRed, 4, "Server said no", "error"},
        {0, ui::kMiniKindNone, 3, "closed", "closed"},  // no broadcaster
        {42, ui::kMiniKindNone, 3, "closed", "closed"},
        {-1, ui::kMiniKindNone, 3, "closed", "closed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::MiniKindOfState(c.state), c.kind) << c.state;
        // The colour is looked up from the kind, not from the state, so states of one kind share a
        // colour: connecting and disconnecting both give 7.
        EXPECT_EQ(ui::MiniColorIdOfKind(ui::MiniKindOfState(c.state)), c.colorId) << c.state;
        EXPECT_EQ(ui::MiniStateText(c.state, "Server said no"), c.text) << c.state;
        EXPECT_EQ(ui::MiniStateText(c.state, ""), c.textWithoutMessage) << c.state;
    }
}

}  // namespace
