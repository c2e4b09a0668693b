// Where the main window opens: sizes, evenness, the kept ratio, centring and the display warning.
#include <gtest/gtest.h>

#include "view/mainwindow/main_window_placement.h"

namespace {

// Checks the placement arithmetic with plain numbers, without opening a window. A table pins exact
// results, a sweep over many work areas checks the limits that must hold between those points, and
// a last test covers the warning. The work area decides size and position, while the display size
// decides the warning.
struct PlacementCase {
    const char* what;
    int designedWidth, designedHeight, workWidth, workHeight;
    // Expected result; x and y are half of the room left over, rounded down, so 905 - 814 = 91
    // gives 45.
    int x, y, width, height;
};

TEST(MainWindowPlacement, FitsTheWorkAreaKeepingTheRatioWithEvenSides) {
    // For 1280 x 680 the 90 % limits are 1152 x 612. The height binds, so the width is 612 * 1.6 =
    // 979, made even as 978. The 100 x 50 case shows the order: 45 becomes 44 before the width is
    // taken from it, giving 70 and not 72.
    const PlacementCase cases[] = {
        {"room enough", 1440, 900, 1920, 1040, 240, 70, 1440, 900},
        {"exactly 90 % room (1600 x 1000)", 1440, 900, 1600, 1000, 80, 50, 1440, 900},
        {"height short: 1280 x 680", 1440, 900, 1280, 680, 151, 34, 978, 612},
        {"width short only", 1440, 900, 1400, 1200, 70, 207, 1260, 786},
        {"odd 90 % height made even", 1440, 900, 1920, 905, 309, 45, 1302, 814},
        {"150 % on 1920 x 1040", 2160, 1350, 1920, 1040, 212, 52, 1496, 936},
        {"tiny work area", 1440, 900, 100, 50, 15, 3, 70, 44},
    };
    for (const auto& c : cases) {
        const auto placement = ui::PlaceMainWindow(c.designedWidth, c.designedHeight, c.workWidth, c.workHeight,
                                                   1920, 1080);
        EXPECT_EQ(placement.x, c.x) << c.what;
        EXPECT_EQ(placement.y, c.y) << c.what;
        EXPECT_EQ(placement.width, c.width) << c.what;
        EXPECT_EQ(placement.height, c.height) << c.what;
        EXPECT_EQ(placement.width % 2, 0) << c.what;
        EXPECT_EQ(placement.height % 2, 0) << c.what;
        EXPECT_TRUE(placement.warning.empty()) << c.what;
    }
}

TEST(MainWindowPlacement, ShrunkWindowStaysWithin90PercentAndKeepsTheDesignedRatio) {
    // The ranges cross 1600 x 1000, where 1440 x 900 just fits into 90 %, so both shrunk and
    // full-size windows occur.
    for (int workWidth = 900; workWidth <= 1700; workWidth += 37) {
        for (int workHeight = 600; workHeight <= 1100; workHeight += 29) {
            const auto p = ui::PlaceMainWindow(1440, 900, workWidth, workHeight, 1920, 1080);
            EXPECT_LE(p.width, static_cast<int>(workWidth * 0.9)) << workWidth << "x" << workHeight;
            EXPECT_LE(p.height, static_cast<int>(workHeight * 0.9)) << workWidth << "x" << workHeight;
            // Truncation and two evenings cost at most a few pixels of the 16 : 10 ratio.
            EXPECT_NEAR(p.width * 900.0 / 1440.0, p.height, 4.0) << workWidth << "x" << workHeight;
        }
    }
}

TEST(MainWindowPlacement, SmallDisplayOnlyWarnsWithItsSize) {
    const auto placement = ui::PlaceMainWindow(1440, 900, 1280, 680, 1280, 720);
    EXPECT_EQ(placement.warning,
              "Your display doesn't meet minimum requirements.\nMinimum required display size is 1280x800. "
              "Your display has size 1280x720.\n\nWe cannot guarantee adequate program behaviour at current "
              "display resolution.");
    EXPECT_EQ(placement.width, 978);  // the window opens all the same
    // The minimum is inclusive and compared with the display, not the work area: a work height of
    // 760 passes on an 800-pixel display, while a width of 1279 warns.
    EXPECT_TRUE(ui::PlaceMainWindow(1440, 900, 1280, 760, 1280, 800).warning.empty());
    EXPECT_FALSE(ui::PlaceMainWindow(1440, 900, 1279, 760, 1279, 800).warning.empty());
}

}  // namespace
