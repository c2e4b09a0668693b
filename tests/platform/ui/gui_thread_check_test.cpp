// The GUI thread check, built here as debug and sanitizer builds build it, whatever this build is.
#define KV_CHECK_THREADS 1

#include <gtest/gtest.h>

#include "platform/ui/gui_thread.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

void AFunctionMeantForTheGuiThread() { platform::ui::CheckOnGuiThread(); }

TEST(GuiThreadCheckDeathTest, OffTheGuiThreadItAbortsNamingTheFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(AFunctionMeantForTheGuiThread(), "AFunctionMeantForTheGuiThread.* runs off the GUI thread");
}

class GuiThreadCheck : public kvtest::GuiTest {};

TEST_F(GuiThreadCheck, OnTheGuiThreadItLetsTheFunctionRun) {
    bool ran = false;
    kvtest::OnGui([&] {
        AFunctionMeantForTheGuiThread();
        ran = true;
    });
    EXPECT_TRUE(ran);
}

}  // namespace
