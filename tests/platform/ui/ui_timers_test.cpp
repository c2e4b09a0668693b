#include "platform/ui/ui_timers.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/wait_for.h"

using namespace platform::ui;

namespace {

class UiTimersTest : public kvtest::GuiTest {};

TEST_F(UiTimersTest, ATimerFiresOnTheGuiThreadUntilKilled) {
    std::atomic<int> fired{0};
    std::atomic<bool> onGui{true};
    const uintptr_t id = GetUiTimers().Set(5, [&] {
        if (!IsGuiThread()) onGui = false;
        ++fired;
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return fired.load() >= 3; }));
    EXPECT_TRUE(onGui.load());
    EXPECT_TRUE(GetUiTimers().Kill(id));
    EXPECT_FALSE(GetUiTimers().Kill(id));
    // Killed on the GUI thread: no callback of it can be queued behind the kill.
    const int after = fired.load();
    kvtest::OnGui([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kvtest::OnGui([] {});
    EXPECT_EQ(fired.load(), after);
}

TEST_F(UiTimersTest, ACallbackMayKillItsOwnTimer) {
    std::atomic<int> fired{0};
    std::atomic<uintptr_t> id{0};
    std::atomic<bool> killed{false};
    // Set on the GUI thread so that `id` is stored before the callback can run, since it cannot
    // fire until this function returns.
    kvtest::OnGui([&] {
        id = GetUiTimers().Set(1, [&] {
            ++fired;
            killed = GetUiTimers().Kill(id.load());
        });
    });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return fired.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kvtest::OnGui([] {});
    EXPECT_EQ(fired.load(), 1);
    EXPECT_TRUE(killed.load());
}

TEST(UiTimersWithoutGuiTest, AnInstalledStandInAnswersAndTheUnknownIdIsRefused) {
    struct StandIn : IUiTimers {
        uintptr_t Set(uint32_t, std::function<void()>) override { return 77; }
        bool Kill(uintptr_t) override { return true; }
    } standIn;
    SetUiTimers(&standIn);
    EXPECT_EQ(GetUiTimers().Set(1, [] {}), 77u);
    SetUiTimers(nullptr);
    EXPECT_FALSE(GetUiTimers().Kill(123456));
}

}  // namespace
