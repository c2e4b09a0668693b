/*
 * Checks how a theme turns numeric ids and names into sizes, fonts, colours, brushes and pictures.
 * The scale is a global percentage, ui::g_dpiScale, which the cases set before they ask, so the
 * order of the two matters. Fonts and icons are looked up for the scale in force at the call, even
 * in a theme built earlier at another one. Several cases compare pointers instead of contents, to
 * show that a repeated request returns the same object.
 */
#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "view/theme.h"

namespace {

// Every case sets the DPI percentage it needs and restores 100.
class ThemeTest : public ::testing::Test {
protected:
    // Runs even when a case stops at a failed ASSERT, so its scale does not leak into the next
    // one.
    void TearDown() override { ui::g_dpiScale = 100; }
};

TEST_F(ThemeTest, ScaledTablesAt100And150Percent) {
    const struct {
        int dpi;
        ui::ThemeSize menuRow, mainWindow, icon, closeButton;
        int defaultFontPixels, titleFontPixels, smallFontPixels;
    } cases[] = {
        {100, {200, 32}, {1440, 900}, {17, 17}, {16, 16}, 14, 22, 10},
        {150, {300, 48}, {2160, 1350}, {26, 26}, {24, 24}, 21, 33, 15},  // 17 x 1.5 = 25.5 rounds up
    };
    for (const auto& c : cases) {
        ui::g_dpiScale = c.dpi;
        // A new theme for each row, built once the scale is set, so nothing from the row before
        // can answer.
        ui::CTheme theme;
        EXPECT_EQ(theme.GetSize(111), c.menuRow) << c.dpi;
        EXPECT_EQ(theme.GetSize(75), c.mainWindow) << c.dpi;
        EXPECT_EQ(theme.GetSize(112), c.icon) << c.dpi;
        EXPECT_EQ(theme.GetSize(115), c.closeButton) << c.dpi;
        // A font id also has a size entry, with width 0 and the font's pixel height as its height.
        EXPECT_EQ(theme.GetSize(68), (ui::ThemeSize{0, c.defaultFontPixels})) << c.dpi;
        EXPECT_EQ(theme.GetFont(68).Font()->pixelSize(), c.defaultFontPixels) << c.dpi;
        EXPECT_EQ(theme.GetFont(74).Font()->pixelSize(), c.titleFontPixels) << c.dpi;
        EXPECT_EQ(theme.GetFont(71).Font()->pixelSize(), c.smallFontPixels) << c.dpi;
        EXPECT_EQ(theme.GetFont(70).Font()->weight(), QFont::DemiBold);  // size 11: weight 600
        EXPECT_EQ(theme.GetFont(69).Font()->weight(), QFont::Normal);    // size 12: default weight
        EXPECT_EQ(theme.GetFont(72).face, "Segoe UI");
    }
}

// The theme is built with the view, before the program knows the screen's scale; a dialog may
// also be laid out at a smaller scale than the rest. Its fonts follow the scale of the moment.
TEST_F(ThemeTest, FontsFollowTheScaleInUseNotTheOneTheThemeWasBuiltAt) {
    ui::CTheme theme;
    // The scale goes up, down and back to 150, so a font that stuck to the first or the largest
    // scale would fail in a later round.
    for (const auto& [dpi, pixels] : {std::pair{150, 21}, {100, 14}, {200, 28}, {150, 21}}) {
        ui::g_dpiScale = dpi;
        ASSERT_NE(theme.GetFont(68).Font(), nullptr) << dpi;
        EXPECT_EQ(theme.GetFont(68).Font()->pixelSize(), pixels) << dpi;
        // Holds the scale at 100 until the end of this round, then puts back the round's own
        // value. After the last round that is 150.
        const ui::ScopedDpiScale smaller(100);
        EXPECT_EQ(theme.GetFont(68).Font()->pixelSize(), 14) << dpi;
    }
    EXPECT_EQ(ui::g_dpiScale, 150);  // the scope gave back the scale before it
}

TEST_F(ThemeTest, IconsFollowTheScaleInUse) {
    ui::CTheme theme;
    const QImage* at100 = theme.GetImage("IDI_CHECKON");
    ui::g_dpiScale = 150;
    const QImage* at150 = theme.GetImage("IDI_CHECKON");
    ASSERT_NE(at100, nullptr);
    ASSERT_NE(at150, nullptr);
    EXPECT_EQ(at100->width(), 16);
    EXPECT_EQ(at150->width(), 24);
    ui::g_dpiScale = 100;
    // Comparing addresses shows that loading the 150 % picture neither replaced nor moved the
    // first one.
    EXPECT_EQ(theme.GetImage("IDI_CHECKON"), at100);  // each scale's picture kept
}

TEST_F(ThemeTest, UnknownIdsGiveTheDefaults) {
    ui::CTheme theme;
    // An unknown colour id gives a medium grey, whereas an unknown brush id gives null, so callers
    // must check brushes.
    EXPECT_EQ(theme.GetColor(200), 0x808080u);
    EXPECT_EQ(theme.GetColor(4), 0x4D1EFCu);  // #FC1E4D as 0x00BBGGRR
    EXPECT_EQ(theme.GetColor(67), 0x028000u);
    EXPECT_EQ(theme.GetSize(200), (ui::ThemeSize{0, 0}));
    // The same object, not just an equal one: an unknown font id falls back to font 68.
    EXPECT_EQ(&theme.GetFont(5), &theme.GetFont(68));
    EXPECT_EQ(theme.GetBrush(0), nullptr);
    EXPECT_EQ(theme.GetBrush(300), nullptr);
    const QBrush* brush = theme.GetBrush(4);
    ASSERT_NE(brush, nullptr);
    // Qt orders the bytes as 0xAARRGGBB, so the mask drops the alpha and the colour reads in
    // reverse to GetColor: 0x4D1EFC there, 0xFC1E4D here.
    EXPECT_EQ(brush->color().rgb() & 0xFFFFFF, 0xFC1E4Du);
    EXPECT_EQ(theme.GetBrush(4), brush);  // made once
}

// The name takes the highest step that does not exceed the scale, so 149 still gives 100 and 399
// gives 300. Below the first step and above the last, the nearest one is used: 96 gives 100 and
// 500 gives 400.
TEST_F(ThemeTest, ScaleStepOfResourceNames) {
    const struct {
        int dpi;
        const char* name;
    } cases[] = {{96, "IDI_WND_CLOSE_100"}, {149, "IDI_WND_CLOSE_100"}, {150, "IDI_WND_CLOSE_150"},
                 {175, "IDI_WND_CLOSE_150"}, {199, "IDI_WND_CLOSE_150"}, {200, "IDI_WND_CLOSE_200"},
                 {249, "IDI_WND_CLOSE_200"}, {250, "IDI_WND_CLOSE_250"}, {399, "IDI_WND_CLOSE_300"},
                 {400, "IDI_WND_CLOSE_400"}, {500, "IDI_WND_CLOSE_400"}};
    for (const auto& c : cases) {
        ui::g_dpiScale = c.dpi;
        EXPECT_EQ(ui::MakeScaledResourceName("IDI_WND_CLOSE"), c.name) << c.dpi;
    }
    EXPECT_EQ(ui::MakeScaledResourceName(nullptr), "");
}

TEST_F(ThemeTest, IconFamilyMemberChosenByScale) {
    // The width expected is 16 x scale / 100, for example 40 at 250 %.
    for (const auto& [dpi, side] : {std::pair{100, 16}, {150, 24}, {200, 32}, {250, 40}, {300, 48}, {400, 64}}) {
        ui::g_dpiScale = dpi;
        ui::CTheme theme;
        const QImage* image = theme.GetImage("IDI_CHECKON");
        ASSERT_NE(image, nullptr) << dpi;
        EXPECT_EQ(image->width(), side) << dpi;
        EXPECT_EQ(image->height(), side) << dpi;
        EXPECT_NE(theme.GetImage("idi_checkon"), nullptr);  // resource names ignore case
        EXPECT_EQ(theme.GetImage("IDI_NOT_THERE"), nullptr);
    }
}

TEST_F(ThemeTest, FileImagesAreLoadedOnceAndCached) {
    const auto path = std::filesystem::temp_directory_path() / "kv_theme_test.png";
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    ui::CTheme theme;
    // A path is accepted in the same place as a resource name; the 5 x 3 size proves the picture
    // came from the file.
    const QImage* first = theme.GetImage(path.string());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(5, 3));
    std::filesystem::remove(path);
    EXPECT_EQ(theme.GetImage(path.string()), first);  // from the cache, the file is not needed
    theme.Clear();
}

}  // namespace
