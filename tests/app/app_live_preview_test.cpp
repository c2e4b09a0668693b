// The program a user starts shows the live scene: on a private X server with a red strip at the
// screen's left edge and a blue one at its right, the layer bar's add menu adds the one monitor,
// and the canvas panel of the main window then shows that monitor's picture, red left of blue.
#include <regex>

// gtest before Xlib, whose macros (None) clash with its names.
#include "app_process.h"
#include "tests/tools/private_x_server.h"

namespace {

using namespace std::chrono_literals;

struct Rect {
    int x, y, width, height;
};

// Where the pixels of one colour lie in a screen area: how many, and their mean x.
struct ColourSpot {
    long count = 0;
    double meanX = 0;
};

class ScreenArea {
public:
    explicit ScreenArea(const Rect& area) : display_(XOpenDisplay(nullptr)), area_(area) {
        if (!display_) return;
        image_ = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, unsigned(area.width),
                           unsigned(area.height), AllPlanes, ZPixmap);
    }
    ~ScreenArea() {
        if (image_) XDestroyImage(image_);
        if (display_) XCloseDisplay(display_);
    }
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    // Pixels whose main channel is high and the other two low (scaled pictures blur the edges).
    ColourSpot Find(int channel) const {
        ColourSpot spot;
        if (!image_) return spot;
        double sumX = 0;
        for (int y = 0; y < area_.height; ++y) {
            for (int x = 0; x < area_.width; ++x) {
                const unsigned long pixel = XGetPixel(image_, x, y);
                const int rgb[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
                bool match = rgb[channel] > 200;
                for (int other = 0; other < 3; ++other)
                    if (other != channel && rgb[other] > 60) match = false;
                if (!match) continue;
                ++spot.count;
                sumX += x;
            }
        }
        if (spot.count) spot.meanX = sumX / double(spot.count);
        return spot;
    }

private:
    Display* display_;
    XImage* image_ = nullptr;
    Rect area_;
};

constexpr int kRed = 0;
constexpr int kBlue = 2;

class LivePreview : public app_process::AppProcessTest {
protected:
    // The main window's place from the log line "Main window location: pos=x,y, size=wxh".
    bool MainWindow(Rect& rect) {
        if (!WaitForLog("Main window location: pos=")) return false;
        std::smatch match;
        const std::string log = Log();
        if (!std::regex_search(log, match, std::regex(R"(Main window location: pos=(-?\d+),(-?\d+), size=(\d+)x(\d+))")))
            return false;
        rect = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
        return true;
    }
    static void Click(int x, int y) {
        kvtest::PrivateXServer::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                    " sleep 0.3 click 1 >/dev/null 2>&1");
    }
};

TEST_F(LivePreview, TheCanvasPanelShowsTheAddedMonitor) {
    kvtest::PrivateXServer server(1920, 1080);
    ASSERT_TRUE(server.Ok());
    unsetenv("QT_QPA_PLATFORM");  // set off-screen when the test started without a display
    // Beside the main window, which the program centres on the screen.
    kvtest::ColourWindow red(0, 0, 200, 1080, 0xFF0000);
    kvtest::ColourWindow blue(1720, 0, 200, 1080, 0x0000FF);
    const pid_t pid = Start({}, home_.Root() / "boxes");
    // A failed assertion must not leave the program running.
    struct Stop {
        pid_t pid;
        ~Stop() {
            if (pid > 0 && kill(pid, SIGTERM) == 0) app_process::WaitForExit(pid, 30s);
        }
    } stop{pid};
    Rect window{};
    ASSERT_TRUE(MainWindow(window));
    ASSERT_TRUE(WaitForLog("Memory usage:"));  // the main loop runs and the window is painted
    ASSERT_GT(window.x, 200) << Log();
    ASSERT_LT(window.x + window.width, 1720);
    EXPECT_EQ(ScreenArea(window).Find(kRed).count, 0) << "an empty scene shows no picture";

    // The layer bar's add button at 100 % scale, then "Share Screen" in the menu that opens at
    // the pointer: the one monitor is free, so it is added without a dialog.
    const int addX = window.x + 369;
    const int addY = window.y + 117;
    Click(addX, addY);
    std::this_thread::sleep_for(500ms);
    Click(addX + 70, addY + 144);

    ColourSpot redSpot, blueSpot;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        const ScreenArea area(window);
        redSpot = area.Find(kRed);
        blueSpot = area.Find(kBlue);
        if (redSpot.count > 500 && blueSpot.count > 500) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GT(redSpot.count, 500);
    EXPECT_GT(blueSpot.count, 500);
    // The picture keeps the screen's order: the red strip left of the blue one, both within the
    // main window's right-hand canvas panel, apart by most of a scaled screen width.
    EXPECT_LT(redSpot.meanX + 200, blueSpot.meanX);
    EXPECT_GT(redSpot.meanX, window.width / 4);

    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    stop.pid = -1;
    EXPECT_EQ(app_process::ReadFile(home_.Root() / "boxes").find("Error|"), std::string::npos);
}

}  // namespace
