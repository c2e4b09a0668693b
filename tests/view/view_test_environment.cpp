// Qt runs without a display in these tests, and the GUI thread stops before the process exits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/gui_thread.h"

namespace {
class GuiThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_TRUE(platform::ui::StopGuiThread(5000)); }
};
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 1), true);
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);
}  // namespace
