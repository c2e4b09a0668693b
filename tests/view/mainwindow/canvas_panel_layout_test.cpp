// Where the canvas panel puts the preview and its buttons: the sizes of a 16:9 canvas at 100 %
// and 150 %, and 4:3 and 9:16 canvases fitted and centred in the same box.
#include "view/mainwindow/canvas_panel_layout.h"

#include <gtest/gtest.h>

#include "view/mainwindow/canvas_panel.h"

namespace {

using ui::WindowRect;

// The four numbers of preview are left, top, right and bottom edges, not a width and height: {36,
// 72, 994, 610} is a box of 958 x 538.
struct PreviewCase {
    int width, height;
    float scale;
    int canvasWidth, canvasHeight;
    WindowRect preview;
    bool chatHidden;
};

TEST(CanvasPanelLayout, PreviewBoxByPanelSizeScaleAndCanvasShape) {
    // The fit cuts fractions off. At 1030 x 812 the full box is 958 x 538, since 958 * 9 / 16 =
    // 538.9. A 4:3 canvas is bound by the height: 538 * 4 / 3 = 717 wide, so it starts at 36 +
    // (958 - 717) / 2 = 156. A 64:27 canvas is bound by the width: 404 high, so its top moves down
    // by (538 - 404) / 2 = 67 to 139.
    const PreviewCase cases[] = {
        {1030, 812, 1.0f, 1920, 1080, {36, 72, 994, 610}, false},  // 1440 x 900 main window
        {1030, 700, 1.0f, 1920, 1080, {106, 72, 923, 532}, false},  // height-bound: 817 x 460
        {1030, 812, 1.0f, 0, 0, {36, 72, 994, 610}, false},         // no canvas yet: 16:9
        {1545, 1218, 1.5f, 1280, 720, {54, 108, 1491, 916}, false},
        {1030, 812, 1.0f, 1440, 1080, {156, 72, 873, 610}, false},  // 4:3: 717 x 538
        {1030, 812, 1.0f, 1080, 1920, {364, 72, 666, 610}, true},   // 9:16: 302 x 538
        {1545, 1218, 1.5f, 1440, 1080, {234, 108, 1311, 916}, false},
        {1030, 812, 1.0f, 2560, 1080, {36, 139, 994, 543}, false},  // 64:27: 958 x 404, centred down
    };
    for (const PreviewCase& c : cases) {
        // The rows share the same two checks, so without this trace a failure would not tell which
        // row it came from.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " @" << c.scale << " canvas "
                                        << c.canvasWidth << "x" << c.canvasHeight);
        const ui::CanvasPanelLayout layout =
            ui::ComputeCanvasPanelLayout(c.width, c.height, c.scale, c.canvasWidth, c.canvasHeight);
        EXPECT_EQ(layout.preview, c.preview);
        EXPECT_EQ(layout.chatHidden, c.chatHidden);
    }
}

TEST(CanvasPanelLayout, ButtonsAroundThePreviewAt100And150Percent) {
    // Go-live is 96 wide and centred on half the panel width: (1030 - 96) / 2 = 467. The 40-pixel
    // buttons share its vertical middle, 728, and chat ends at the preview's right edge, 994.
    const ui::CanvasPanelLayout at100 = ui::ComputeCanvasPanelLayout(1030, 812, 1.0f, 1920, 1080);
    EXPECT_EQ(at100.goLive, (WindowRect{467, 680, 563, 776}));
    EXPECT_EQ(at100.snapshot, (WindowRect{399, 708, 439, 748}));
    EXPECT_EQ(at100.mute, (WindowRect{335, 708, 375, 748}));
    EXPECT_EQ(at100.record, (WindowRect{591, 708, 631, 748}));
    EXPECT_EQ(at100.chat, (WindowRect{954, 708, 994, 748}));
    EXPECT_EQ(at100.statistics, (WindowRect{36, 622, 286, 642}));
    EXPECT_EQ(at100.quickAdjust, (WindowRect{954, 32, 994, 64}));

    // The panel is 1.5 times the one above, but not each edge is 1.5 times the old one, because
    // rounding happens on the way: go-live starts at (1545 - 144) / 2 = 700.5, cut to 700, and the
    // statistics line lies 18 below the preview's rounded bottom, 916 + 18 = 934, where 622 * 1.5
    // would give 933.
    const ui::CanvasPanelLayout at150 = ui::ComputeCanvasPanelLayout(1545, 1218, 1.5f, 1920, 1080);
    EXPECT_EQ(at150.goLive, (WindowRect{700, 1020, 844, 1164}));
    EXPECT_EQ(at150.snapshot, (WindowRect{598, 1062, 658, 1122}));
    EXPECT_EQ(at150.mute, (WindowRect{502, 1062, 562, 1122}));
    EXPECT_EQ(at150.record, (WindowRect{886, 1062, 946, 1122}));
    EXPECT_EQ(at150.chat, (WindowRect{1431, 1062, 1491, 1122}));
    EXPECT_EQ(at150.statistics, (WindowRect{54, 934, 429, 964}));
    EXPECT_EQ(at150.quickAdjust, (WindowRect{1431, 48, 1491, 96}));
}

TEST(CanvasPanelTexts, LiveTimeHasTwoDigitFieldsAndUnboundedHours) {
    // Hours are not wrapped at a day and grow past two digits: 442800 s is 123 h, and 245 s more
    // is 4 min 5 s. A negative time reads as zero.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"},       {7, "00:00:07"},         {3599, "00:59:59"}, {3600, "01:00:00"},
        {360000, "100:00:00"}, {442800 + 245, "123:04:05"}, {-5, "00:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ui::FormatLiveTime(seconds), text) << seconds;
}

TEST(CanvasPanelTexts, StatisticsLineInBothFormsWithWholeFigures) {
    // Memory comes in bytes, and 300 << 20 is exactly 300 MiB. The flag puts "~" before both
    // names.
    EXPECT_EQ(ui::FormatStatistics(12.5f, 300ull << 20, false), "CPU: 12.50% | RAM: 300 MiB");
    EXPECT_EQ(ui::FormatStatistics(12.5f, 300ull << 20, true), "~CPU: 12.50% | ~RAM: 300 MiB");
    // One byte short of a MiB shows as 0, so the figure is cut and not rounded up.
    EXPECT_EQ(ui::FormatStatistics(0.0f, (1ull << 20) - 1, false), "CPU: 0.00% | RAM: 0 MiB");
    // Seven-digit memory in the averages form is longer than 32 characters and stays whole.
    EXPECT_EQ(ui::FormatStatistics(100.0f, 1234567ull << 20, true), "~CPU: 100.00% | ~RAM: 1234567 MiB");
}

}  // namespace
