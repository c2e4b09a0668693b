// The preset editor and the restream parameters dialog as the X server shows them over the main
// window, at 100 % and 150 %; the pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/screen.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "view/dialogs/dlg_restream.h"
#include "view/dialogs/dlg_stream_channel.h"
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

    // What a dialog showed: its picture and where it stood on the screen.
    struct Shot {
        QImage picture;
        pui::Rect area;
    };

    // Runs the dialog modally, keeps its picture once its "Cancel" button is drawn, cancels it.
    template <class D>
    QImage Picture(const std::string& name) {
        return Show([] { return std::make_unique<D>(); }, name).picture;
    }

    template <class Make>
    Shot Show(Make make, const std::string& name) {
        std::unique_ptr<ui::CDialog> dialog;
        pui::RunOnGuiThread([&] { dialog = make(); });
        auto result = std::make_shared<std::atomic<int>>(-1);
        pui::PostToGuiThread([&dialog, result] { *result = dialog->DoModal(); });
        std::optional<pui::Rect> area;
        for (int i = 0; i < 300 && !area; ++i)
            pui::RunOnGuiThread([&] {
                if (pui::IsWindowVisible(dialog->Handle())) area = pui::GetWindowBounds(dialog->Handle());
            });
        Shot shot;
        QImage& picture = shot.picture;
        if (area) {
            shot.area = *area;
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
        return shot;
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

// The height of a dialog's title as drawn: from int(24 s) right of the frame, in the title's
// band (its top at 0.3 x int(80 s)).
int TitleTextHeight(const QImage& picture, int scale) {
    const pui::Rect title{24 * scale / 100, 12 * scale / 100, 200 * scale / 100, 40 * scale / 100};
    return kvtest::InkRows(picture, title, kvtest::PixelRgb(picture, 10 * scale / 100, 60 * scale / 100)).Length();
}

TEST(PresetDialogsOnScreen, DialogTitlesFollowTheScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    std::map<int, int> height;
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        height[scale] = TitleTextHeight(screen.Picture<ui::CDlgStreamPreset>("preset_editor_title_" + std::to_string(scale)), scale);
        EXPECT_GT(height[scale], 10 * scale / 100) << scale;
    }
    EXPECT_NEAR(height[150], height[100] * 1.5, 2.0) << height[100] << " at 100 %";
}

// "Add Channel" is 828 units high: at 150 % (1242 pixels) it does not fit the test server's 1080
// lines, so it is laid out at 100 %, whole and inside the screen, title and buttons included.
TEST(PresetDialogsOnScreen, AddChannelFitsTheScreenAtEveryScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    pui::Rect screenArea{};
    std::map<int, int> titleHeight;
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        pui::RunOnGuiThread([&] {
            screenArea = pui::GetNearestScreenAreas(pui::kNoWindow).value_or(pui::ScreenAreas{}).work;
        });
        ASSERT_EQ(screenArea.height, 1080) << "the test server's screen";
        const auto shot = screen.Show([] { return std::make_unique<ui::CDlgStreamChannel>(""); },
                                      "add_channel_" + std::to_string(scale));
        EXPECT_EQ(shot.area.width, 640) << scale;
        EXPECT_EQ(shot.area.height, 828) << scale;
        EXPECT_GE(shot.area.y, screenArea.y) << scale;
        EXPECT_LE(shot.area.y + shot.area.height, screenArea.y + screenArea.height) << scale;
        EXPECT_GE(shot.area.x, screenArea.x) << scale;
        EXPECT_LE(shot.area.x + shot.area.width, screenArea.x + screenArea.width) << scale;
        titleHeight[scale] = TitleTextHeight(shot.picture, 100);
    }
    EXPECT_EQ(titleHeight[150], titleHeight[100]);  // drawn at 100 % both times
}

}  // namespace
