// A window drawn through the framework on the X server, read back from the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <thread>

#include "platform/ui/gui_thread.h"
#include "view/draw.h"
#include "view/view.h"

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 30;

// Theme background, a block of theme colour 4 and the checked-box icon.
class PaintedWindow : public ui::CWindow {
public:
    void OnPaint(ui::WindowHandle) override {
        ui::CPaintScope paint(*this);
        if (!paint.IsValid()) return;
        paint.Painter().fillRect(10, 10, 40, 40, *theme_->GetBrush(4));
        ui::DrawResourceImage(paint.Painter(), {60, 10, 76, 26}, "IDI_CHECKON", false, 1.0f);
        ++paints;
    }
    std::atomic<int> paints{0};
};

TEST(ScreenshotTest, WindowDrawnThroughTheFrameworkShowsItsColours) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    ui::CView view;
    ui::g_view = &view;
    PaintedWindow window;
    ASSERT_TRUE(platform::ui::StartGuiThread());
    bool created = false;
    platform::ui::RunOnGuiThread([&] {
        const ui::Bounds bounds{kLeft, kTop, 120, 80};
        created = window.Create(platform::ui::kNoWindow, "Static", platform::ui::WS_POPUP | platform::ui::WS_VISIBLE,
                                &bounds, "screenshot", 0);
    });
    ASSERT_TRUE(created);

    // Read the screen until the window is mapped and painted.
    QImage shot;
    auto pixel = [&](int x, int y) { return shot.pixel(kLeft + x, kTop + y) & 0xFFFFFF; };
    for (int attempt = 0; attempt < 100; ++attempt) {
        platform::ui::RunOnGuiThread([&] { shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage(); });
        if (window.paints > 0 && !shot.isNull() && pixel(2, 2) == 0x1E1E1E) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(pixel(2, 2), 0x1E1E1Eu);      // background: theme colour 11
    EXPECT_EQ(pixel(110, 70), 0x1E1E1Eu);
    EXPECT_EQ(pixel(30, 30), 0xFC1E4Du);    // theme colour 4
    EXPECT_EQ(pixel(64, 22), 0x057AFBu);    // the icon's box, left of the tick
    EXPECT_EQ(pixel(55, 30), 0x1E1E1Eu);    // between the two

    platform::ui::RunOnGuiThread([&] { window.Show(false); });
    EXPECT_TRUE(platform::ui::StopGuiThread(5000));
    ui::g_view = nullptr;
}

}  // namespace
