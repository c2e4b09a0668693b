// The main window's stream retries on stand-in UI timers: each fires once after ten seconds with
// its channel, and the end of all streams drops those still pending.
#include "view/mainwindow/stream_retries.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/ui/ui_timers.h"

namespace {

class StandInTimers final : public platform::ui::IUiTimers {
public:
    StandInTimers() { platform::ui::SetUiTimers(this); }
    ~StandInTimers() override { platform::ui::SetUiTimers(nullptr); }
    uintptr_t Set(uint32_t intervalMs, std::function<void()> callback) override {
        intervals.push_back(intervalMs);
        timers[next] = std::move(callback);
        return next++;
    }
    bool Kill(uintptr_t id) override { return timers.erase(id) > 0; }
    // Fires every live timer once, as the GUI thread would when their time comes.
    void FireAll() {
        const auto live = timers;
        for (const auto& [id, callback] : live) callback();
    }

    std::map<uintptr_t, std::function<void()>> timers;
    std::vector<uint32_t> intervals;
    uintptr_t next = 1;
};

TEST(StreamRetries, EachRetryFiresOnceWithItsChannelAfterTenSeconds) {
    StandInTimers timers;
    std::vector<int32_t> sent;
    ui::StreamRetries retries([&](int32_t channel) { sent.push_back(channel); });
    retries.Arm(2);
    retries.Arm(0);
    EXPECT_EQ(timers.intervals, (std::vector<uint32_t>{10000, 10000}));
    timers.FireAll();
    timers.FireAll();
    EXPECT_EQ(sent, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(retries.Pending(), 0u);
    EXPECT_TRUE(timers.timers.empty());
}

TEST(StreamRetries, TheEndOfAllStreamsDropsPendingRetries) {
    StandInTimers timers;
    std::vector<int32_t> sent;
    {
        ui::StreamRetries retries([&](int32_t channel) { sent.push_back(channel); });
        retries.Arm(1);
        retries.Arm(3);
        retries.DropAll();
        timers.FireAll();
        EXPECT_TRUE(timers.timers.empty());
        retries.Arm(4);
    }
    // The window went with a retry pending: its timer went too.
    EXPECT_TRUE(timers.timers.empty());
    EXPECT_TRUE(sent.empty());
}

}  // namespace
