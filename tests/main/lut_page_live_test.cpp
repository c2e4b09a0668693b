// The look-up table page against the real core and the tables the build ships (run from a
// folder whose "res" is the program's): with the screen as the active scene's source, a shipped
// table and a .cube file of the user's recolour the dialog's live preview, the custom table's
// picture shows on its tile, and Cancel puts the opening table back. The pictures are kept with
// the test output.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/scripted_choosers.h"
#include "tests/main/effects_dialog_live.h"
#include "view/dialogs/panel_luts.h"
#include "view/preview.h"

namespace {

using kvtest::ColourfulShare;
using kvtest::OnGui;
using kvtest::RedShare;
namespace fs = std::filesystem;
namespace pui = platform::ui;
using namespace std::chrono_literals;
using namespace kestrava;

// A screen with strong colours beside the main window, and a chooser that answers from the test.
class LutPageLive : public kvtest::EffectsDialogLive {
protected:
    kvtest::ColourWindow blue_{0, 0, 300, 1080, 0x2040FF};
    kvtest::ColourWindow orange_{1620, 0, 300, 1080, 0xFF8000};
    platform::ui::ScriptedChoosers choosers_;
};

TEST_F(LutPageLive, AShippedTableAndACustomCubeFileChangeTheLivePreviewAndCancelRestoresIt) {
    AddTheScreen();
    // A table that makes every colour pure red.
    const fs::path cube = home_.Root() / "all red.cube";
    {
        std::ofstream out(cube);
        out << "TITLE \"all red\"\nLUT_3D_SIZE 2\n";
        for (int i = 0; i < 8; ++i) out << "1.0 0.0 0.0\n";
    }
    OnGui([&] { pui::PostMessage(uiView_.GetMainWindowHandle(), pui::WM_COMMAND, ui::kCmdOpenCanvasEffects, 0); });
    auto* dialog = WaitForModal<ui::CDlgEffects>();
    ASSERT_NE(dialog, nullptr);
    ui::CPanelLuts* luts = nullptr;
    OnGui([&] { luts = dynamic_cast<ui::CPanelLuts*>(dialog->TabbedPanel()->Pages()[0].get()); });
    ASSERT_NE(luts, nullptr);
    const auto click = [&](const std::string& text) {
        OnGui([&] {
            for (int id = ui::kFirstTileId; const ui::CControl* tile = luts->FindControl(id); ++id)
                if (tile->Text() == text) kvtest::MouseClick(tile->Handle(), {20, 20});
        });
    };

    const QImage before = PreviewWhen(*dialog, [](const QImage& p) { return ColourfulShare(p) > 100; });
    kvtest::KeepPng(before, "lut_live_preview_before");
    ASSERT_GT(ColourfulShare(before), 100) << "the live preview shows the coloured screen";

    click("Black and White");
    const QImage grey = PreviewWhen(*dialog, [](const QImage& p) { return ColourfulShare(p) < 5; });
    kvtest::KeepPng(grey, "lut_live_preview_black_and_white");
    EXPECT_LT(ColourfulShare(grey), 5);

    choosers_.QueueFiles({cube.string()});
    click(ui::kCustomLutTileText);
    const QImage red = PreviewWhen(*dialog, [](const QImage& p) { return RedShare(p) > 900; });
    kvtest::KeepPng(red, "lut_live_preview_custom_cube");
    EXPECT_GT(RedShare(red), 900);
    OnGui([&] {
        const auto& tile = dynamic_cast<const ui::CPreview&>(*luts->Controls().rbegin()->second);
        EXPECT_TRUE(tile.Picture().HasPixels()) << "the custom table's picture on its tile";
    });
    KeepAndCancel(*dialog, "lut_dialog_live");
    if (HasFatalFailure()) return;
    EffectParamDesc lut;
    lut.name = "LUT";
    OnGui([&] { uiView_.DoCommand(CMD_GET_CANVAS_EFFECT, &lut); });
    for (const EffectParamEntry& entry : lut.entries)
        if (entry.name == "custom") {
            EXPECT_EQ(entry.text, "");
        }
}

}  // namespace
