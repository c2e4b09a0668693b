// The quick-adjust window as the X server shows it at 100 % and 150 %, over the main window with
// a fake core that keeps the canvas effects of a real canvas: on the screen, its title and
// slider captions grown with the scale. The pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include "platform/ui/screen.h"
#include "tests/tools/canvas_effect_catalogue.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_effects.h"
#include "tests/tools/screenshot.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/mainwindow/canvas_panel.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

class QuickAdjustOnScreen : public kvtest::RunningUi, public ::testing::WithParamInterface<int> {
protected:
    QuickAdjustOnScreen() : dpi_(GetParam()) {
        for (EffectParamDesc& effect : kvtest::CanvasEffectCatalogue()) effects_.Add(std::move(effect));
    }
    kvtest::DpiOverride dpi_;
    kvtest::FakeEffects effects_{core_};
};

TEST_P(QuickAdjustOnScreen, StaysOnTheScreenWithItsTextsGrownToTheScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    ui::CCanvasPanel& panel = Main().CanvasPanel();
    OnGui([&] { kvtest::MouseClick(panel.QuickAdjustButton().Handle(), {4, 4}); });
    pui::Rect area{};
    pui::Rect work{};
    OnGui([&] {
        area = pui::GetWindowBounds(panel.QuickAdjustWindow().Handle()).value_or(pui::Rect{});
        work = pui::GetNearestScreenAreas(panel.QuickAdjustWindow().Handle())->work;
        pui::RaiseWindow(panel.QuickAdjustWindow().Handle());
    });
    ASSERT_GT(area.width, 0);
    EXPECT_GE(area.x, work.x);
    EXPECT_GE(area.y, work.y);
    EXPECT_LE(area.x + area.width, work.x + work.width);
    EXPECT_LE(area.y + area.height, work.y + work.height);

    // The title "Quick Adjust" left of the reset button, above the first slider and
    // inside the frame.
    const pui::Rect title{24 * scale / 100, 12 * scale / 100, 120 * scale / 100, 48 * scale / 100};
    const auto titleInk = [&](const QImage& p) {
        return kvtest::InkRows(p, title, kvtest::PixelRgb(p, title.x, title.y)).Length();
    };
    const QImage picture = kvtest::GrabScreenWhen(area, [&](const QImage& p) { return titleInk(p) > 0; });
    kvtest::KeepPng(picture, "quick_adjust_" + std::to_string(scale));
    const int inkHeight = titleInk(picture);
    EXPECT_GE(inkHeight, 9 * scale / 100);
    EXPECT_LE(inkHeight, 24 * scale / 100);
}

INSTANTIATE_TEST_SUITE_P(Scales, QuickAdjustOnScreen, ::testing::ValuesIn(kvtest::kTestedDpiScales),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
