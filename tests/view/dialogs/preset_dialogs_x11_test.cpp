// The preset editor and the restream parameters dialog as the X server shows them over the main
// window, at 100 % and 150 %; the pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "view/dialogs/dlg_restream.h"
#include "view/dialogs/dlg_stream_preset.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;

// The view's UI with the main window built at the scale, and the core answering the restream
// preset from the store.
class DialogsOnScreen {
public:
    explicit DialogsOnScreen(int scale) : saved_(ui::g_dpiScale) {
        ui::g_view = &view_;
        view_.SetMainWindowFactory({[scale] {
                                        ui::g_dpiScale = scale;
                                        return std::make_unique<ui::CAppWnd>();
                                    },
                                    [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
        core_.OnCommand<StreamPreset>(kestrava::CMD_GET_RESTREAM_PRESET, [](StreamPreset& preset) {
            CAutoLock lock(StreamPresetLock());
            preset = GetRestreamPreset();
            return 1;
        });
        EXPECT_TRUE(view_.StartUiThread());
    }
    ~DialogsOnScreen() {
        view_.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved_;
    }

    // Runs the dialog modally, keeps its picture once its "Cancel" button is drawn, cancels it.
    template <class D>
    QImage Picture(const std::string& name) {
        std::unique_ptr<D> dialog;
        pui::RunOnGuiThread([&] { dialog = std::make_unique<D>(); });
        auto result = std::make_shared<std::atomic<int>>(-1);
        pui::PostToGuiThread([&dialog, result] { *result = dialog->DoModal(); });
        std::optional<pui::Rect> area;
        for (int i = 0; i < 300 && !area; ++i)
            pui::RunOnGuiThread([&] {
                if (pui::IsWindowVisible(dialog->Handle())) area = pui::GetWindowBounds(dialog->Handle());
            });
        QImage picture;
        if (area) {
            pui::Rect cancel{};
            pui::RunOnGuiThread([&] {
                pui::RaiseWindow(dialog->Handle());
                cancel = pui::GetWindowBounds(dialog->FindControl(2)->Handle()).value_or(pui::Rect{});
            });
            picture = kvtest::GrabScreenWhen(*area, [&](const QImage& p) {
                return kvtest::PixelRgb(p, cancel.x + 2, cancel.y + cancel.height / 2) !=
                       kvtest::PixelRgb(p, cancel.x - 4, cancel.y + cancel.height / 2);
            });
            kvtest::KeepPng(picture, name);
        }
        pui::RunOnGuiThread([&] { dialog->EndDialog(ui::kDialogCancel); });
        for (int i = 0; i < 300 && *result == -1; ++i) pui::RunOnGuiThread([] {});
        EXPECT_EQ(*result, ui::kDialogCancel) << name;
        pui::RunOnGuiThread([&] { dialog.reset(); });
        return picture;
    }

private:
    int saved_;
    pui::ScriptedMessageBox boxes_;
    ui::CView view_;
    kvtest::FakeCore core_{view_};
};

TEST(PresetDialogsOnScreen, EditorAndRestreamDialogAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        const std::string suffix = "_" + std::to_string(scale);
        for (const QImage& picture : {screen.Picture<ui::CDlgStreamPreset>("preset_editor" + suffix),
                                      screen.Picture<ui::CDlgRestream>("restream_parameters" + suffix)}) {
            EXPECT_EQ(picture.width(), 640 * scale / 100);
            EXPECT_EQ(picture.height(), 706 * scale / 100);
        }
    }
}

}  // namespace
