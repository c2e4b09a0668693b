#include "platform/web/frame_clock.h"

#include <gtest/gtest.h>

using platform::web::FrameClock;

namespace {

constexpr int64_t kMs = 1'000'000;

// One tick after another, each answered (or not) before the next: what each tick asks.
TEST(FrameClock, PicturesComeUntilTheFirstAndAfterEveryChangeAndNeverTwoFramesAtOnce) {
    enum Answer { kNone, kStill, kChanged, kFailed };
    const struct {
        bool hidden;
        Answer answer;  // of the frame this tick asks for (when it asks)
        bool frame, picture;
    } ticks[] = {
        {false, kFailed, true, true},     // the first frames bring pictures ...
        {false, kStill, true, true},      // ... until one has come
        {false, kStill, true, false},     // a still page: frames without pictures
        {false, kChanged, true, false},   // it changed in a frame without a picture ...
        {false, kStill, true, true},      // ... so the next one brings it
        {false, kChanged, true, false},   // changed again
        {true, kNone, false, false},      // hidden: nothing drawn
        {false, kChanged, true, true},    // shown again: the change is still owed
        {false, kNone, true, true},       // an animation: a picture every frame; this one hangs
        {false, kNone, false, false},     // no second frame while one is out
        {false, kStill, false, false},
    };
    FrameClock clock(33 * kMs);
    int64_t now = 0;
    bool outstanding = false;
    for (size_t i = 0; i < std::size(ticks); ++i) {
        const auto& t = ticks[i];
        const FrameClock::Ask ask = clock.Tick(t.hidden, now);
        EXPECT_EQ(ask.frame, t.frame) << "tick " << i;
        EXPECT_EQ(ask.picture, t.picture) << "tick " << i;
        outstanding = outstanding || ask.frame;
        if (ask.frame && t.answer != kNone) {
            if (t.answer == kFailed)
                clock.Failed();
            else
                clock.Answered(t.answer == kChanged, ask.picture);
            outstanding = false;
        }
        now = ask.nextTickNs;
    }
    EXPECT_TRUE(outstanding);
}

TEST(FrameClock, TicksKeepTheirRhythmAndALateOneStartsItAgainFromNow) {
    FrameClock clock(10 * kMs);
    EXPECT_EQ(clock.Tick(false, 0).nextTickNs, 10 * kMs);
    EXPECT_EQ(clock.Tick(false, 12 * kMs).nextTickNs, 20 * kMs);  // a little late: same rhythm
    EXPECT_EQ(clock.Tick(false, 75 * kMs).nextTickNs, 85 * kMs);  // far behind: from now
    EXPECT_EQ(FrameClock(0).intervalNs(), 1);
}

}  // namespace
