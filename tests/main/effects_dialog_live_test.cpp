// The canvas effects dialog against the real core, in one process with the program (as it runs
// on a desktop), the active scene capturing the X server's screen: dragging the Contrast slider
// to its left end turns both the dialog's live preview and the canvas as the core reads it back
// (a snapshot) flat grey, and Cancel brings both back. The pictures are kept with the test output.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/effect_param_desc.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/main/program_in_process.h"
#include "tests/tools/private_x_server.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/wait_for.h"
#include "view/dialogs/capture_targets.h"
#include "view/dialogs/dlg_effects.h"
#include "view/dialogs/effect_gallery.h"
#include "view/slider_control.h"

namespace {

namespace fs = std::filesystem;
namespace pui = platform::ui;
using kvtest::OnGui;
using namespace std::chrono_literals;
using namespace kestrava;

// How much of the picture is both light and dark: the smaller of the counts of near-white and
// near-black pixels (grey level of the brightest channel). A flat grey canvas has neither; the
// screen with its white and black strips has plenty of both.
long Spread(const QImage& picture) {
    long light = 0, dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t rgb = kvtest::PixelRgb(picture, x, y);
            const int level = static_cast<int>(std::max({rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF}));
            light += level > 200 ? 1 : 0;
            dark += level < 56 ? 1 : 0;
        }
    return std::min(light, dark);
}

class EffectsDialogLive : public kvtest::ProgramInProcess {
protected:
    // The whole screen as a monitor source of the active scene, as "Share Screen" adds it.
    void AddTheScreen() {
        OnGui([&] {
            SourceDesc monitor = ui::GetFreeMonitor();
            ASSERT_NE(monitor.handle, 0u);
            uiView_.DoAction(ACTION_ADD_MONITOR, &monitor);
        });
    }
    // The core's Contrast amount.
    float Contrast() {
        EffectParamDesc contrast;
        contrast.name = "Contrast";
        OnGui([&] { uiView_.DoCommand(CMD_GET_CANVAS_EFFECT, &contrast); });
        return contrast.entries.empty() ? -1.0f : contrast.entries[0].value;
    }
    // The live preview as the X server shows it, once `ready` accepts it (or after 30 s).
    QImage Preview(ui::CDlgEffects& dialog, const std::function<bool(long)>& ready) {
        pui::Rect area;
        OnGui([&] {
            const auto handle = dialog.LivePreview().Handle();
            const auto origin = pui::ClientToScreen(handle, {0, 0}).value_or(pui::Point{});
            const auto bounds = pui::GetWindowBounds(handle).value_or(pui::Rect{});
            area = {origin.x, origin.y, bounds.width, bounds.height};
        });
        QImage picture;
        kvtest::WaitUntil([&] {
            picture = kvtest::GrabScreenWhen(area, [&](const QImage& grabbed) { return ready(Spread(grabbed)); });
            return ready(Spread(picture));
        }, 30s, 100ms);
        return picture;
    }
    // The canvas as the core reads it back: a snapshot, taken until `ready` accepts it.
    QImage Snapshot(const std::function<bool(long)>& ready) {
        QImage picture;
        const fs::path folder = app_->GetSnapshotFolder();
        kvtest::WaitUntil([&] {
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
            OnGui([&] { uiView_.DoAction(ACTION_TAKE_SNAPSHOT, nullptr); });
            fs::path written;
            kvtest::WaitUntil([&] {
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().extension() == ".jpg" && entry.file_size() > 0) written = entry.path();
                return !written.empty() && picture.load(QString::fromStdString(written.string()));
            }, 10s, 50ms);
            return !picture.isNull() && ready(Spread(picture));
        }, 30s, 200ms);
        return picture;
    }

    // Black and white areas beside the main window, so the screen is anything but grey.
    kvtest::ColourWindow white_{0, 0, 300, 1080, 0xFFFFFF};
    kvtest::ColourWindow black_{1620, 0, 300, 1080, 0x000000};
};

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
    const QImage flat = Preview(*dialog, [](long spread) { return spread < 50; });
    kvtest::KeepPng(flat, "effects_live_preview_flat");
    EXPECT_LT(Spread(flat), 50) << "was " << previewBefore;
    const QImage flatCanvas = Snapshot([](long spread) { return spread < 50; });
    kvtest::KeepPng(flatCanvas, "effects_canvas_flat");
    EXPECT_LT(Spread(flatCanvas), 50) << "was " << canvasBefore;
    pui::Rect dialogArea;
    OnGui([&] { dialogArea = pui::GetWindowBounds(dialog->Handle()).value_or(pui::Rect{}); });
    kvtest::KeepPng(kvtest::GrabScreen(dialogArea), "effects_dialog_live");

    OnGui([&] { ui::SendCommand(dialog->Handle(), 2, 0, pui::kNoWindow); });
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        bool open = true;
        OnGui([&] { open = ui::CDialog::InnermostModal() != nullptr; });
        return !open;
    }, 20s));
    EXPECT_EQ(Contrast(), 50);
    EXPECT_GT(Spread(Snapshot([&](long spread) { return spread > canvasBefore / 2; })), canvasBefore / 2);
}

}  // namespace
