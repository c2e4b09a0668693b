// Qt runs without a display in these tests, on one 1920 x 1080 screen at 96 DPI (the size of the
// test run's X server; Qt's offscreen default of 800 x 600 would leave no room for a dialog at
// 150 %), and the GUI thread stops before the process exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/gui_thread.h"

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
    std::ofstream(kScreenConfig) << R"({"screens": [{"name": "Test screen", "x": 0, "y": 0, "width": 1920, )"
                                 << R"("height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + kScreenConfig.string()).c_str(), 1) == 0;
}

const bool kOffscreen = UseOffscreenScreen();
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);

}  // namespace
