// The mini window of the program's core and user interface together, on a private X server with
// a window manager (a minimise needs one, and the shared server must not get one), the active
// scene capturing that server's screen: minimising the main window shows the mini window above a
// window raised over it, with the live scene in it; the window manager's restore removes it, and
// the core keeps no renderer for it afterwards. The picture is kept with the test output.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/main/program_in_process.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"
#include "view/dialogs/capture_targets.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/mini_window.h"
#include "view/mainwindow/mini_window_layout.h"
#include "view/mainwindow/wnd_title.h"
// Last: Xlib's macros (None, Bool) would break the headers above.
#include "tests/tools/private_x_server.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xE01010;
constexpr uint32_t kGreen = 0x10C010;

// The per-mille share of the picture's pixels near the colour.
long ShareNear(const QImage& picture, uint32_t rgb) {
    const long all = static_cast<long>(picture.width()) * picture.height();
    return all > 0 ? kvtest::CountNear(picture, rgb, 40) * 1000L / all : 0;
}

class MiniWindowLive : public kvtest::ProgramInProcess {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        ASSERT_TRUE(server_.StartWindowManager());
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ui::CMiniWindow::ForgetSavedGeometry();
        // The left third of the screen red: the scene's picture shows it.
        red_ = std::make_unique<kvtest::ColourWindow>(0, 0, 640, 1080, kRed);
        ProgramInProcess::SetUp();
    }
    void TearDown() override {
        ProgramInProcess::TearDown();
        cover_.reset();
        red_.reset();
    }

    void AddTheScreen() {
        OnGui([&] {
            SourceDesc monitor = ui::GetFreeMonitor();
            ASSERT_NE(monitor.handle, 0u);
            uiView_.DoAction(kestrava::ACTION_ADD_MONITOR, &monitor);
        });
    }
    // The window renderers of every scene that present into the window.
    int RenderersOf(pui::WindowHandle window) {
        int count = 0;
        OnGui([&] {
            CAutoLock lock(vcapture::CanvasLock());
            for (const auto& scene : app_->Project().scenes) {
                vcapture::ICaptureContext* context = kestrava::CaptureContextOf(scene->videoContext);
                vcapture::IVideoRenderers* renderers = context ? context->getRenderers() : nullptr;
                for (int32_t i = 0; renderers && i < renderers->size(); ++i) {
                    auto* bound = dynamic_cast<vcapture::IWindowRenderer*>(renderers->at(i));
                    if (bound && bound->getWindow() == window) ++count;
                }
            }
        });
        return count;
    }
    pui::WindowHandle MiniHandle() {
        pui::WindowHandle handle = pui::kNoWindow;
        OnGui([&] {
            if (ui::CMiniWindow* mini = Main().MiniWindow()) handle = mini->Handle();
            if (!pui::IsWindowVisible(handle)) handle = pui::kNoWindow;
        });
        return handle;
    }
    // The title bar's minimise button, as the user presses it.
    pui::WindowHandle Minimise() {
        OnGui([&] { ui::SendCommand(Main().TitleBar().Handle(), ui::kCmdTitleMinimize, 0, pui::kNoWindow); });
        pui::WindowHandle mini = pui::kNoWindow;
        EXPECT_TRUE(kvtest::WaitUntil([&] { return (mini = MiniHandle()) != pui::kNoWindow; }, 20s));
        return mini;
    }
    // The window manager's restore (as a click on the task bar's entry asks for it).
    void Restore() {
        ASSERT_EQ(server_.Run("timeout 20 xdotool search --name '^Kestrava v' windowactivate"), 0);
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            bool gone = false;
            OnGui([&] { gone = Main().MiniWindow() == nullptr; });
            return gone;
        }, 20s));
    }

    kvtest::PrivateXServer server_{1920, 1080};
    std::unique_ptr<kvtest::ColourWindow> red_;
    std::unique_ptr<kvtest::ColourWindow> cover_;
};

TEST_F(MiniWindowLive, MinimisingShowsTheLiveSceneOnTopAndTheRestoreRemovesItUnbound) {
    AddTheScreen();
    const pui::WindowHandle mini = Minimise();
    ASSERT_NE(mini, pui::kNoWindow);
    EXPECT_EQ(RenderersOf(mini), 1);
    pui::Rect area, preview;
    OnGui([&] {
        area = pui::GetWindowBounds(mini).value_or(pui::Rect{});
        preview = pui::GetClientRect(Main().CanvasPanel().Preview().Handle()).value_or(pui::Rect{});
    });
    // A quarter of the work area (the whole screen here) in the scene preview's shape.
    const int height = static_cast<int>(480 / ui::PreviewAspect(preview.width, preview.height));
    EXPECT_EQ(area, (pui::Rect{1332, 108, 480, height}));
    // A managed window raised over the mini window's place stays below it.
    cover_ = std::make_unique<kvtest::ColourWindow>(area.x - 40, area.y - 40, area.width + 80, area.height + 80,
                                                    kGreen, "Cover");
    // The window manager places a new window where it likes: moved and raised once it is managed.
    ASSERT_EQ(server_.Run("timeout 20 xdotool search --sync --name '^Cover$' windowmove --sync " +
                          std::to_string(area.x - 40) + " " + std::to_string(area.y - 40) + " windowraise"),
              0);
    const pui::Rect covered{area.x - 40, area.y - 40, area.width + 80, area.height + 80};
    const auto inner = [&](const QImage& around) { return around.copy(40, 40, area.width, area.height); };
    const auto shows = [&](const QImage& around) {
        const QImage picture = inner(around);
        return kvtest::PixelRgb(around, around.width() - 10, around.height() - 10) == kGreen &&
               ShareNear(picture, kRed) > 200 &&
               ShareNear(picture, kGreen) < 300;
    };
    QImage around;
    kvtest::WaitUntil([&] {
        around = kvtest::GrabScreenWhen(covered, shows);
        return shows(around);
    }, 30s, 100ms);
    kvtest::KeepPng(around, "mini_window_live");
    ASSERT_EQ(kvtest::PixelRgb(around, around.width() - 10, around.height() - 10), kGreen)
        << "the cover window is up around the mini window";
    const QImage picture = inner(around);
    EXPECT_GT(ShareNear(picture, kRed), 200) << "the scene's red third";
    EXPECT_LT(ShareNear(picture, kGreen), 300) << "the cover window is below";
    // The scene's picture fills the window in the screen's shape: red on the left only.
    EXPECT_LT(ShareNear(picture.copy(area.width / 2, 0, area.width / 2, area.height), kRed), 50);

    Restore();
    EXPECT_EQ(RenderersOf(mini), 0);
    OnGui([&] { EXPECT_FALSE(pui::IsWindow(mini)); });

    // Once more: the second mini window comes back where the first was, and goes unbound too.
    const pui::WindowHandle again = Minimise();
    ASSERT_NE(again, pui::kNoWindow);
    EXPECT_EQ(RenderersOf(again), 1);
    OnGui([&] { EXPECT_EQ(pui::GetWindowBounds(again).value_or(pui::Rect{}), area); });
    Restore();
    EXPECT_EQ(RenderersOf(again), 0);
}

}  // namespace
