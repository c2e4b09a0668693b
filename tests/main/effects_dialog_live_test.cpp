// The canvas effects dialog against the real core with the screen as the active scene's source:
// dragging the Contrast slider to its left end pulls the screen's dark and light greys towards
// mid-grey in both the dialog's live preview and the canvas as the core reads it back (a
// snapshot), and Cancel brings both back. The
// pictures are kept with the test output.
#include <gtest/gtest.h>

#include "tests/main/effects_dialog_live.h"
#include "view/dialogs/effect_gallery.h"
#include "view/slider_control.h"

namespace {

using kvtest::EffectsDialogLive;
using kvtest::OnGui;
using kvtest::Spread;
namespace pui = platform::ui;
using namespace std::chrono_literals;
using namespace kestrava;

TEST_F(EffectsDialogLive, TheContrastSliderChangesThePreviewAndTheCanvasAndCancelRestoresTheCanvas) {
    AddTheScreen();
    OnGui([&] { pui::PostMessage(uiView_.GetMainWindowHandle(), pui::WM_COMMAND, ui::kCmdOpenCanvasEffects, 0); });
    auto* dialog = WaitForModal<ui::CDlgEffects>();
    ASSERT_NE(dialog, nullptr);

    const QImage before = Preview(*dialog, [](long spread) { return spread > 2000; });
    kvtest::KeepPng(before, "effects_live_preview_before");
    const long previewBefore = Spread(before);
    ASSERT_GT(previewBefore, 2000) << "the live preview shows the screen";
    const long canvasBefore = Spread(Snapshot([](long spread) { return spread > 2000; }));
    ASSERT_GT(canvasBefore, 2000);
    EXPECT_EQ(Contrast(), 50);

    // "Color & Light", the Contrast tile, then its slider dragged to the left end.
    ui::CEffectGallery* color = nullptr;
    OnGui([&] {
        for (const auto& page : dialog->TabbedPanel()->Pages())
            if (page->CommandId() == 0xD001) color = dynamic_cast<ui::CEffectGallery*>(page.get());
        kvtest::MouseClick(dialog->TabbedPanel()->Tabs()[1]->Handle(), {10, 10});
    });
    ASSERT_NE(color, nullptr);
    OnGui([&] { kvtest::MouseClick(color->FindControl(ui::kFirstTileId)->Handle(), {20, 20}); });
    ui::CSliderControl* slider = nullptr;
    OnGui([&] {
        ASSERT_EQ(dialog->Editor().EffectControls().size(), 1u);
        slider = dynamic_cast<ui::CSliderControl*>(dialog->Editor().EffectControls()[0].get());
        ASSERT_NE(slider, nullptr);
        kvtest::MousePress(slider->Handle(), {160, 16});
        kvtest::MouseDrag(slider->Handle(), {80, 16});
        kvtest::MouseDrag(slider->Handle(), {0, 16});
        kvtest::MouseRelease(slider->Handle(), {0, 16});
    });
    EXPECT_EQ(Contrast(), 0);
    // The greys leave the near-black and near-white ranges: what stays there is the little of
    // the screen that is black or white itself.
    const QImage flat = Preview(*dialog, [&](long spread) { return spread < previewBefore / 10; });
    kvtest::KeepPng(flat, "effects_live_preview_flat");
    EXPECT_LT(Spread(flat), previewBefore / 10);
    const QImage flatCanvas = Snapshot([&](long spread) { return spread < canvasBefore / 10; });
    kvtest::KeepPng(flatCanvas, "effects_canvas_flat");
    EXPECT_LT(Spread(flatCanvas), canvasBefore / 10);
    KeepAndCancel(*dialog, "effects_dialog_live");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Contrast(), 50);
    EXPECT_GT(Spread(Snapshot([&](long spread) { return spread > canvasBefore / 2; })), canvasBefore / 2);
}
}  // namespace
