// A page of the effect controls as a dialog shows them, drawn by the X server of the test run
// and read back from the screen at 100 and 150 %: a slider, a three-knob range, a check box,
// three preview tiles (one the checked custom entry) and a control bar.
#include <gtest/gtest.h>

#include "platform/ui/gui_thread.h"
#include "tests/tools/fake_effects.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_rig.h"
#include "view/checkbox.h"
#include "view/control_bar.h"
#include "view/draw.h"
#include "view/preview.h"
#include "view/range_control.h"
#include "view/slider_control.h"

namespace {

using kvtest::OnGui;
using kvtest::Param;
namespace pui = platform::ui;

// Clear of the other screen tests' windows; each scale in a place of its own, as both run at once.
pui::Point RigAt(int scale) { return scale == 100 ? pui::Point{40, 600} : pui::Point{1200, 20}; }
constexpr int kPageWidth = 460;
constexpr int kPageHeight = 270;
constexpr uint32_t kDialogColor = 0x242424;  // theme colour 21
constexpr uint32_t kAccent = 0x057AFB;       // theme colours 9 and 27

class GuiThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_TRUE(pui::StopGuiThread(5000)); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);

class Page : public ui::CWindow {
public:
    Page() { backgroundColorId_ = 21; }
    void OnPaint(ui::WindowHandle) override { ui::CPaintScope paint(*this); }
};

// A 320 x 180 picture: red rising to the right, blue downwards.
PreviewImage Gradient() {
    PreviewImage picture;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = &picture.pixels[static_cast<size_t>((y * picture.width + x) * 4)];
            p[0] = static_cast<uint8_t>(y * 255 / 179);
            p[1] = 0x30;
            p[2] = static_cast<uint8_t>(x * 255 / 319);
        }
    }
    return picture;
}

int Count(const QImage& image, const QRect& area, uint32_t rgb) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += kvtest::PixelRgb(image, x, y) == rgb;
    return count;
}

class ValueControlsOnScreen : public ::testing::TestWithParam<int> {};

TEST_P(ValueControlsOnScreen, PageWithSliderRangeCheckBoxPreviewsAndControlBar) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    auto px = [scale](int v) { return v * scale / 100; };
    const pui::Point at = RigAt(scale);
    kvtest::UiRig rig(scale, at.x, at.y);
    kvtest::FakeEffects effects(rig.Core());
    auto vignette = kvtest::MakeEffect("Vignette", {Param("Amount", 0, 100, 0)});
    vignette.entries[0].position = 65;
    effects.Add(vignette);
    auto transfer = kvtest::MakeEffect("Table Transfer", {Param("Bands", 0, 100, 0)});
    transfer.entries[0].value = static_cast<float>(static_cast<int32_t>(0xFF143250u));  // 20, 50, 80
    effects.Add(transfer);
    auto sepia = kvtest::MakeEffect("Sepia", {});
    sepia.enabled = 1;
    effects.Add(sepia);

    Page page;
    ui::CSliderControl slider;
    kvtest::CloseOnGui sliderCloser(slider);
    slider.SetText("Amount");
    slider.SetBinding(vignette);
    slider.SetBackgroundColor(21);
    ui::CRangeControl range(3);
    kvtest::CloseOnGui rangeCloser(range);
    range.SetText("Bands");
    range.SetBinding(transfer);
    range.SetBackgroundColor(21);
    ui::CCheckbox check;
    kvtest::CloseOnGui checkCloser(check);
    check.SetEffect(sepia);
    check.SetBackgroundColor(21);
    ui::CPreview tiles[3];
    const char* captions[] = {"Warm gradient", "Sepia", "Custom LUT..."};
    ui::CControlBar bar;
    kvtest::CloseOnGui barCloser(bar);
    bar.SetBackgroundColor(21);
    bar.SetHighlightColorId(43);
    const std::vector<ui::BarMenuEntry> entries = {{ui::kBarMenuHeader, "Layer", ""}, {36911, "Delete", ""}};
    OnGui([&] {
        pui::SetWindowBounds(rig.Parent(), {at.x, at.y, px(kPageWidth), px(kPageHeight)});
        const ui::Bounds all{0, 0, px(kPageWidth), px(kPageHeight)};
        ASSERT_TRUE(page.Create(rig.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &all, "", 0));
        ASSERT_TRUE(slider.Create(page.Handle(), {px(12), px(12), px(272), px(32)}));
        ASSERT_TRUE(range.Create(page.Handle(), {px(12), px(56), px(272), px(32)}));
        ASSERT_TRUE(check.Create(page.Handle(), {px(12), px(100), px(240), px(32)}));
        check.Show(true);
        for (int i = 0; i < 3; ++i) {
            tiles[i].SetText(captions[i]);
            tiles[i].SetBackgroundColor(22);
            ASSERT_TRUE(tiles[i].Create(page.Handle(), {px(12 + 148 * i), px(144), px(140), px(112)}));
            tiles[i].Show(true);
        }
        tiles[0].SetPicture(Gradient());
        tiles[1].ClearPicture();
        tiles[2].SetPicture(Gradient());
        tiles[2].SetChecked(true);
        ASSERT_TRUE(bar.Create(page.Handle(), {px(300), px(12), 0, px(36)}));
        bar.Show(true);
        bar.AddButton(36900, "IDI_LAYER_UP", nullptr);
        bar.AddButton(36901, "IDI_LAYER_DOWN", nullptr);
        bar.AddButton(36902, "IDI_LAYER_MENU", &entries);
        bar.SetButtonChecked(36901, true);
        pui::RaiseWindow(rig.Parent());  // above any other screen test's window
    });
    const pui::Rect area{at.x, at.y, px(kPageWidth), px(kPageHeight)};
    const QRect checkedCaption(px(308) + 4, px(144) + px(140) * 9 / 16 + 2, px(140) - 8, px(112) - px(140) * 9 / 16 - 4);
    const QImage shot = kvtest::GrabScreenWhen(area, [&](const QImage& image) {
        return kvtest::PixelRgb(image, 2, 2) == kDialogColor && Count(image, checkedCaption, kAccent) > 20;
    });
    const auto path = kvtest::KeepPng(shot, "value_controls_page_" + std::to_string(scale));
    std::cout << "screenshot: " << path << "\n";
    EXPECT_EQ(kvtest::PixelRgb(shot, 2, 2), kDialogColor);
    // The slider's value line runs to its knob at 65 %: g + 65 % of the track.
    const int g = px(6);
    const int knobX = px(12) + g + 65 * (px(272) - 2 * g) / 100;
    EXPECT_GT(Count(shot, QRect(px(12) + g + 2, px(12) + px(32) - g - 2, knobX - px(12) - 2 * g - 4, 4), kAccent), 10);
    EXPECT_EQ(Count(shot, QRect(knobX + g + 2, px(12) + px(32) - g - 2, px(12) + px(272) - knobX - 3 * g, 4), kAccent), 0);
    // The range runs blue from the first knob (20 %) to the last (80 %).
    EXPECT_GT(Count(shot, QRect(px(12) + px(80), px(56) + px(26), px(60), 4), kAccent), 10);
    // Tiles: the picture of the first, the placeholder of the second, the accent of the third.
    EXPECT_NE(kvtest::PixelRgb(shot, px(12) + px(100), px(144) + px(30)), kDialogColor);
    EXPECT_EQ(kvtest::PixelRgb(shot, px(160) + px(70), px(144) + px(39)), kDialogColor);
    EXPECT_GT(Count(shot, checkedCaption, kAccent), 20);
}

INSTANTIATE_TEST_SUITE_P(Scales, ValueControlsOnScreen, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
