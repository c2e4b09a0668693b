// The canvas effects dialog as the X server shows it over the main window, at 100 % and 150 %,
// with Contrast picked: whole on the screen, at its size, the tiles showing their pictures. The
// pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include "platform/ui/screen.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/screenshot.h"
#include "tests/view/dialogs/effects_dialog_fixture.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

class EffectsDialogOnScreen : public kvtest::EffectsDialogTest, public ::testing::WithParamInterface<int> {
protected:
    kvtest::DpiOverride dpi_{GetParam()};
};

TEST_P(EffectsDialogOnScreen, StaysWholeOnTheScreenWithItsTilesAndEditor) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    const auto at = [scale](int value) { return value * scale / 100; };
    auto& dialog = Open();
    SwitchTo(kvtest::kColorPage);
    Pick(kvtest::kColorPage, "Contrast");
    pui::Rect area{}, screen{}, tile{};
    OnGui([&] {
        pui::RaiseWindow(dialog.Handle());
        area = pui::GetWindowBounds(dialog.Handle()).value_or(pui::Rect{});
        screen = pui::GetNearestScreenAreas(dialog.Handle()).value_or(pui::ScreenAreas{}).work;
        const auto handle = Page(kvtest::kColorPage)->FindControl(ui::kFirstTileId)->Handle();
        const auto origin = pui::ClientToScreen(handle, {0, 0}).value_or(pui::Point{});
        tile = {origin.x - area.x, origin.y - area.y, at(160), at(90)};
    });
    EXPECT_EQ(area.width, at(1076));
    EXPECT_EQ(area.height, at(672));
    EXPECT_GE(area.x, screen.x);
    EXPECT_GE(area.y, screen.y);
    EXPECT_LE(area.x + area.width, screen.x + screen.width);
    EXPECT_LE(area.y + area.height, screen.y + screen.height);

    // The Contrast tile is checked; a tile further on shows its picture's colour in the middle.
    const auto middleOf = [&](int n) {
        return pui::Point{tile.x + (n % 3) * (at(160) + at(12)) + at(80), tile.y + (n / 3) * (at(130) + at(12)) + at(45)};
    };
    const uint32_t gamma = kvtest::CataloguePictureColour("Gamma");
    const QImage picture = kvtest::GrabScreenWhen(area, [&](const QImage& grabbed) {
        return kvtest::PixelRgb(grabbed, middleOf(4).x, middleOf(4).y) == gamma;
    });
    kvtest::KeepPng(picture, "effects_dialog_" + std::to_string(scale));
    EXPECT_EQ(kvtest::PixelRgb(picture, middleOf(4).x, middleOf(4).y), gamma);
}

INSTANTIATE_TEST_SUITE_P(Scales, EffectsDialogOnScreen, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
