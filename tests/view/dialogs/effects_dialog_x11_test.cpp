// The canvas effects dialog as the X server shows it over the main window, at 100 % and 150 %,
// with Contrast picked: whole on the screen, at its size, the tiles showing their pictures; and
// the look-up-table page's "Custom..." tile. The pictures are kept with the test output for
// review.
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

// The "Custom..." tile of the look-up-table page: a frame while no custom table is chosen, the
// table's picture when it is the current one.
TEST_P(EffectsDialogOnScreen, TheCustomLutTileShowsItsFrameOrItsPicture) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    const uint32_t customColour = 0xC03020;
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a custom table" : "none yet");
        if (chosen) {
            EffectParamDesc& lut = *effects_.Find("LUT");
            for (EffectParamEntry& entry : lut.entries) {
                if (entry.name == "selected") entry.text = "custom";
                if (entry.name == "custom") entry.text = "/luts/teal.cube";
            }
            lut.previews["custom"] = kvtest::SolidPicture(customColour);
        }
        auto& dialog = Open();
        SwitchTo(kvtest::kLutPage);
        const int id = TileOf(kvtest::kLutPage, "Custom...");
        ASSERT_NE(id, -1);
        pui::Rect area{}, picture{};
        OnGui([&] {
            pui::RaiseWindow(dialog.Handle());
            area = pui::GetWindowBounds(dialog.Handle()).value_or(pui::Rect{});
            const auto handle = Page(kvtest::kLutPage)->FindControl(id)->Handle();
            const auto origin = pui::ClientToScreen(handle, {0, 0}).value_or(pui::Point{});
            const auto client = pui::GetClientRect(handle).value_or(pui::Rect{});
            picture = {origin.x - area.x, origin.y - area.y, client.width, client.width * 9 / 16};
        });
        const pui::Point middle{picture.x + picture.width / 2, picture.y + picture.height / 2};
        // The page's colour beside the tile, and what a user can tell from it.
        const auto seen = [&](const QImage& p) {
            const uint32_t page = kvtest::PixelRgb(p, picture.x - 3, middle.y);
            return chosen ? kvtest::PixelRgb(p, middle.x, middle.y) == customColour
                          : kvtest::InkRows(p, picture, page, 0x20).Length() >= picture.height - 2;
        };
        const QImage shot = kvtest::GrabScreenWhen(area, seen);
        const auto kept = kvtest::KeepPng(
            shot, std::string("effects_dialog_luts_") + (chosen ? "custom_" : "") + std::to_string(scale));
        EXPECT_TRUE(seen(shot)) << kept;
        Destroy();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, EffectsDialogOnScreen, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
