// Qt runs without a display in these tests, on one screen at 96 DPI: 1920 x 1080 (the size of the
// test run's X server; Qt's offscreen default of 800 x 600 would leave no room for a dialog at
// 150 %) unless a test program names another with KV_TEST_SCREEN_WIDTH and _HEIGHT; and the GUI
// thread stops before the process exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/gui_thread.h"

#ifndef KV_TEST_SCREEN_WIDTH
#define KV_TEST_SCREEN_WIDTH 1920
#define KV_TEST_SCREEN_HEIGHT 1080
#endif

namespace {

// The offscreen platform's screens come from a file named in the platform's arguments; Qt reads
// it when the GUI thread starts.
const std::filesystem::path kScreenConfig =
    std::filesystem::temp_directory_path() / ("kv-offscreen-" + std::to_string(getpid()) + ".json");

class GuiThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(platform::ui::StopGuiThread(5000));
        std::error_code ignored;
        std::filesystem::remove(kScreenConfig, ignored);
    }
};

bool UseOffscreenScreen() {
    std::ofstream(kScreenConfig) << R"({"screens": [{"name": "Test screen", "x": 0, "y": 0, "width": )"
                                 << KV_TEST_SCREEN_WIDTH << R"(, "height": )" << KV_TEST_SCREEN_HEIGHT
                                 << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + kScreenConfig.string()).c_str(), 1) == 0;
}

const bool kOffscreen = UseOffscreenScreen();
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);

}  // namespace
