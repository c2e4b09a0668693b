// The program a user starts shows the live scene and records it: the layer bar's add menu adds
// the one monitor, the canvas panel then shows that monitor's picture, and the record button
// records it into an MP4 file.
#include <regex>

// gtest before Xlib, whose macros (None) clash with its names.
#include "app_process.h"
#include "tests/broadcast/media_fixtures.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/private_x_server.h"
#include "tests/tools/wait_for.h"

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

// The program on a private 1920x1080 X server with a red strip at the screen's left edge and a
// blue one at its right, beside the main window, which the program centres on the screen.
class LivePreview : public app_process::AppProcessTest {
protected:
    ~LivePreview() override {
        // A failed assertion must not leave the program running.
        if (pid_ > 0 && kill(pid_, SIGTERM) == 0) app_process::WaitForExit(pid_, 30s);
    }

    // Starts the program and waits for its main window; false when it does not come.
    bool StartProgram() {
        if (!server_.Ok()) return false;
        unsetenv("QT_QPA_PLATFORM");  // set off-screen when the test started without a display
        pid_ = Start({}, home_.Root() / "boxes");
        if (!WaitForLog("Main window location: pos=")) return false;
        std::smatch match;
        const std::string log = Log();
        if (!std::regex_search(log, match, std::regex(R"(Main window location: pos=(-?\d+),(-?\d+), size=(\d+)x(\d+))")))
            return false;
        window_ = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
        // The main loop runs and the window is painted.
        return WaitForLog("Memory usage:") && window_.x > 200 && window_.x + window_.width < 1720;
    }

    // The layer bar's add button at 100 % scale, then "Share Screen" in the menu that opens at
    // the pointer: the one monitor is free, so it is added without a dialog. True once the main
    // window shows both strips.
    bool AddTheMonitor() {
        const int addX = window_.x + 369;
        const int addY = window_.y + 117;
        Click(addX, addY);
        std::this_thread::sleep_for(500ms);
        Click(addX + 70, addY + 144);
        return kvtest::WaitUntil([&] {
            const ScreenArea area(window_);
            red_ = area.Find(kRed);
            blue_ = area.Find(kBlue);
            return red_.count > 500 && blue_.count > 500;
        }, 20s, 200ms);
    }

    // The record button, at 100 % scale.
    void ClickRecord() { Click(window_.x + 1021, window_.y + 816); }

    // The one recording in the default recording folder; empty when there is not exactly one.
    std::string TheRecording() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(home_.Root() / "Videos/Kestrava"))
            files.push_back(entry.path());
        return files.size() == 1 ? files[0].string() : std::string();
    }

    // Ends the program as a session's end does; its exit status.
    int StopProgram() {
        kill(pid_, SIGTERM);
        const int status = Wait(pid_);
        pid_ = -1;
        return status;
    }

    static void Click(int x, int y) {
        kvtest::PrivateXServer::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                    " sleep 0.3 click 1 >/dev/null 2>&1");
    }

    kvtest::PrivateXServer server_{1920, 1080};
    kvtest::ColourWindow redStrip_{0, 0, 200, 1080, 0xFF0000};
    kvtest::ColourWindow blueStrip_{1720, 0, 200, 1080, 0x0000FF};
    pid_t pid_ = -1;
    Rect window_{};
    ColourSpot red_, blue_;
};

TEST_F(LivePreview, TheCanvasPanelShowsTheAddedMonitor) {
    ASSERT_TRUE(StartProgram()) << Log();
    EXPECT_EQ(ScreenArea(window_).Find(kRed).count, 0) << "an empty scene shows no picture";
    EXPECT_TRUE(AddTheMonitor());
    // The picture keeps the screen's order: the red strip left of the blue one, both within the
    // main window's right-hand canvas panel, apart by most of a scaled screen width.
    EXPECT_LT(red_.meanX + 200, blue_.meanX);
    EXPECT_GT(red_.meanX, window_.width / 4);
    EXPECT_EQ(StopProgram(), 0);
    EXPECT_EQ(app_process::ReadFile(home_.Root() / "boxes").find("Error|"), std::string::npos);
}

// The record button, six seconds apart: one MP4 in the default recording folder with the
// canvas's picture at 30 frames per second and the scene's sound, both as long as the recording.
TEST_F(LivePreview, TheRecordButtonRecordsTheMonitorForAsLongAsItRan) {
    ASSERT_TRUE(StartProgram()) << Log();
    ASSERT_TRUE(AddTheMonitor());
    ClickRecord();
    ASSERT_TRUE(WaitForLog("Starting file recorder: ", 10s));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(started + 6s);
    ClickRecord();
    ASSERT_TRUE(WaitForLog("Stopping file recorder", 10s)) << "the recording ended before its stop";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WaitForLog("Streaming finished", 20s));
    EXPECT_EQ(StopProgram(), 0);

    const std::filesystem::path file = TheRecording();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(\d{14}\.mp4)"))) << file;
    const kvtest::ProbedFile probed = kvtest::Probe(file.string());
    ASSERT_TRUE(probed.readable);
    const kvtest::ProbedStream* video = probed.Find("video");
    const kvtest::ProbedStream* audio = probed.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 1280);  // the default canvas
    EXPECT_EQ(video->height, 720);
    EXPECT_EQ(video->frameRate, "30/1");
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_EQ(audio->channels, 2);
    // The button's two clicks bound the recording: the stop click comes 0.3 s after the pointer
    // moves, and the log is read only every 20 ms.
    EXPECT_NEAR(video->duration, seconds, seconds * 0.1);
    EXPECT_NEAR(audio->duration, video->duration, 0.3);
}

// The program killed 20 s into a recording: what reached the disk stays playable, all but about
// the last second of picture and sound decoding without a fault.
TEST_F(LivePreview, ARecordingOfAKilledProgramKeepsWhatReachedTheDisk) {
    ASSERT_TRUE(StartProgram()) << Log();
    ASSERT_TRUE(AddTheMonitor());
    ClickRecord();
    ASSERT_TRUE(WaitForLog("Starting file recorder: ", 10s));
    std::this_thread::sleep_for(20s);
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    EXPECT_EQ(Wait(pid_), -2);
    pid_ = -1;

    const std::string file = TheRecording();
    ASSERT_FALSE(file.empty());
    const kvtest::CleanSpan clean = kvtest::CleanlyDecodedSpan(file);
    EXPECT_GE(clean.video, 18.0);
    EXPECT_GE(clean.audio, 18.0);
    EXPECT_LE(clean.video, 21.0);
}

}  // namespace
