// The main window and the start-up picture as the X server shows them, at 100 % and 150 %; the
// pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "platform/ui/splash_window.h"
#include "tests/tools/app_window_factory.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "view/mainwindow/app_wnd.h"
#include "view/splash_screen.h"

namespace {

namespace pui = platform::ui;

// Runs the view's UI with the main window built at the given scale (the view takes the scale
// from the screen first, which is 96 DPI here).
class MainWindowOnScreen {
public:
    explicit MainWindowOnScreen(int scale) : saved_(ui::g_dpiScale) {
        ui::g_view = &view_;
        view_.SetMainWindowFactory(kvtest::AppWindowAtScale(scale));
        EXPECT_TRUE(view_.StartUiThread());
    }
    ~MainWindowOnScreen() {
        view_.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved_;
    }
    // The main window's area once it is shown (empty when it never is).
    pui::Rect Area() {
        std::optional<pui::Rect> area;
        for (int i = 0; i < 300 && !area; ++i) {
            pui::RunOnGuiThread([&] {
                const auto window = view_.GetMainWindowHandle();
                if (!pui::IsWindowVisible(window)) return;
                area = pui::GetWindowBounds(window);
                pui::RaiseWindow(window);  // above other screen tests' windows of the same run
            });
        }
        return area.value_or(pui::Rect{});
    }
    ui::CAppWnd& Main() { return static_cast<ui::CAppWnd&>(*view_.GetMainWindow()); }
    pui::ScriptedMessageBox boxes;

private:
    int saved_;
    ui::CView view_;
};

bool HasDotFade(const QImage& picture) {
    for (int y = picture.height() - 100; y < picture.height(); ++y) {
        for (int x = 0; x < 30; ++x) {
            if ((kvtest::PixelRgb(picture, x, y) & 0xFF) > 0x1E) return true;
        }
    }
    return false;
}

TEST(MainWindowOnScreen, BackgroundAndDotFadeAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    for (const int scale : {100, 150}) {
        MainWindowOnScreen ui(scale);
        const pui::Rect area = ui.Area();
        ASSERT_GT(area.width, 0) << scale;
        const QImage picture = kvtest::GrabScreenWhen(area, [](const QImage& p) {
            return HasDotFade(p) && kvtest::PixelRgb(p, p.width() - 20, 200) == 0x1E1E1E;
        });
        kvtest::KeepPng(picture, "main_window_" + std::to_string(scale));
        // Right of where another test's project menu may drop down.
        EXPECT_EQ(kvtest::PixelRgb(picture, picture.width() - 20, 200), 0x1E1E1Eu) << scale;
        EXPECT_TRUE(HasDotFade(picture)) << scale;
        if (scale == 150) {
            EXPECT_LT(area.width, 2160);  // 150 % of 1440 does not fit the screen: fitted
        }
    }
}

// The title bar's text at 150 % is half as high again as at 100 %, like the bar itself: the
// theme is built before the scale is known, and its fonts must follow the scale all the same.
TEST(MainWindowOnScreen, TitleTextFollowsTheScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    std::map<int, int> textHeight;
    for (const int scale : {100, 150}) {
        MainWindowOnScreen ui(scale);
        const pui::Rect area = ui.Area();
        ASSERT_GT(area.width, 0) << scale;
        pui::Rect bar{};
        pui::RunOnGuiThread([&] { bar = pui::GetWindowBounds(ui.Main().TitleBar().Handle()).value_or(pui::Rect{}); });
        ASSERT_GT(bar.height, 0) << scale;
        // Right of the logo (gap, 20 x 20 logo, gap), a stretch of the title's text (the bar is a
        // child of the main window, whose picture this is).
        const pui::Rect text{bar.x + 36 * scale / 100, bar.y, 240 * scale / 100, bar.height};
        const QImage picture = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
            return kvtest::InkRows(p, text, kvtest::PixelRgb(p, text.x, text.y + 1)).Length() > 0;
        });
        kvtest::KeepPng(picture, "main_window_title_" + std::to_string(scale));
        textHeight[scale] = kvtest::InkRows(picture, text, kvtest::PixelRgb(picture, text.x, text.y + 1)).Length();
        EXPECT_GT(textHeight[scale], 8 * scale / 100) << scale;
    }
    EXPECT_NEAR(textHeight[150], textHeight[100] * 1.5, 2.0) << textHeight[100] << " at 100 %";
}

TEST(MainWindowOnScreen, CurtainUpAndGone) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    MainWindowOnScreen ui(100);
    const pui::Rect area = ui.Area();
    ASSERT_GT(area.width, 0);
    const auto window = ui.Main().Handle();
    pui::RunOnGuiThread([&] { pui::EnableWindow(window, false); });
    // Not merely dark: a window not yet painted on a fresh server is black.
    const auto curtainBlue = [](const QImage& p) { return static_cast<int>(kvtest::PixelRgb(p, p.width() - 20, 200) & 0xFF); };
    const QImage up = kvtest::GrabScreenWhen(area, [&](const QImage& p) { return std::abs(curtainBlue(p) - 0x0F) <= 2; });
    kvtest::KeepPng(up, "main_window_curtain_up_100");
    EXPECT_NEAR(curtainBlue(up), 0x0F, 2);
    pui::RunOnGuiThread([&] { pui::EnableWindow(window, true); });
    const QImage gone = kvtest::GrabScreenWhen(area, [](const QImage& p) { return kvtest::PixelRgb(p, p.width() - 20, 200) == 0x1E1E1E; });
    kvtest::KeepPng(gone, "main_window_curtain_gone_100");
    EXPECT_EQ(kvtest::PixelRgb(gone, gone.width() - 20, 200), 0x1E1E1Eu);
}

TEST(SplashOnScreen, PictureOfThe150PercentStepStretched) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int saved = ui::g_dpiScale;
    ui::g_dpiScale = 150;
    ASSERT_TRUE(ui::ShowSplashScreen(450, 750));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(pui::SplashWindowGeometry(x, y, width, height));
    EXPECT_EQ(width, 450);
    EXPECT_EQ(height, 750);
    const QImage picture = kvtest::GrabScreenWhen({x, y, width, height}, [](const QImage& p) {
        return kvtest::PixelRgb(p, 5, 5) != 0;  // the picture's sky, not the bare screen
    });
    kvtest::KeepPng(picture, "splash_150");
    pui::DestroySplashWindow();
    const QImage expected = QImage::fromData(ui::SplashPicture().data(), static_cast<int>(ui::SplashPicture().size()));
    ui::g_dpiScale = saved;
    ASSERT_EQ(expected.width(), 450);  // drawn for this size: nothing to stretch
    const uint32_t want = expected.pixel(5, 5) & 0xFFFFFF;
    const uint32_t got = kvtest::PixelRgb(picture, 5, 5);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 3);
    pui::StopGuiThread(2000);
}

}  // namespace

namespace {

// The title bar, the top bar and the project menu opened from it, at 100 % and 150 %.
TEST(MainWindowOnScreen, BarsAndTheProjectMenuAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    for (const int scale : {100, 150}) {
        MainWindowOnScreen ui(scale);
        const pui::Rect area = ui.Area();
        ASSERT_GT(area.width, 0) << scale;
        pui::Point inMenu;
        pui::RunOnGuiThread([&] {
            ui::CTopBar& bar = ui.Main().TopBar();
            ui::SendCommand(bar.Handle(), ui::kCmdProjectMenu, 0, pui::kNoWindow);
            const auto menu = pui::GetWindowBounds(bar.ProjectMenu().Handle()).value_or(pui::Rect{});
            inMenu = {menu.x - area.x + menu.width / 2, menu.y - area.y + menu.height - 4};
        });
        // The main window painted (its background right of the menu) with the menu over it.
        const QImage picture = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
            return kvtest::PixelRgb(p, p.width() - 20, 200) == 0x1E1E1E &&
                   kvtest::PixelRgb(p, inMenu.x, inMenu.y) != 0x1E1E1E;
        });
        kvtest::KeepPng(picture, "main_window_bars_menu_" + std::to_string(scale));
        const int titleHeight = 32 * scale / 100;
        // The title bar and the top bar in their own colours, the menu over the background.
        EXPECT_NE(kvtest::PixelRgb(picture, area.width / 2, titleHeight / 2), 0x1E1E1Eu) << scale;
        EXPECT_NE(kvtest::PixelRgb(picture, inMenu.x, inMenu.y), 0x1E1E1Eu) << scale;
    }
}

}  // namespace
