#include "platform/web/frame_clock.h"

#include <gtest/gtest.h>

using platform::web::FrameClock;

namespace {

constexpr int64_t kMs = 1'000'000;

// One tick after another, each answered (or not) before the next: what each tick asks. For a
// frame with a picture the answer says whether the picture differs from the last one.
TEST(FrameClock, PicturesComeUntilTheFirstAndAfterEveryChangeAndNeverTwoFramesAtOnce) {
    enum Answer { kNone, kSame, kChanged, kFailed };
    const struct {
        bool hidden;
        Answer answer;  // of the frame this tick asks for (when it asks)
        bool frame, picture;
    } ticks[] = {
        {false, kFailed, true, true},    // the first frames bring pictures ...
        {false, kChanged, true, true},   // ... until one has come
        {false, kSame, true, true},      // after a new picture, one more: the same
        {false, kChanged, true, false},  // the frame after a picture always says it changed
        {false, kSame, true, false},     // a still page: frames without pictures
        {false, kChanged, true, false},  // it changed ...
        {false, kChanged, true, true},   // ... so a picture, a new one
        {true, kNone, false, false},     // hidden: nothing drawn
        {false, kChanged, true, true},   // shown again: the next picture is still owed
        {false, kNone, true, true},      // an animation: a picture every frame; this one hangs
        {false, kNone, false, false},    // no second frame while one is out
    };
    FrameClock clock(33 * kMs);
    int64_t now = 0;
    for (size_t i = 0; i < std::size(ticks); ++i) {
        const auto& t = ticks[i];
        const FrameClock::Ask ask = clock.Tick(t.hidden, now);
        EXPECT_EQ(ask.frame, t.frame) << "tick " << i;
        EXPECT_EQ(ask.picture, t.picture) << "tick " << i;
        if (ask.frame && t.answer == kFailed) clock.Failed();
        if (ask.frame && (t.answer == kSame || t.answer == kChanged)) clock.Answered(t.answer == kChanged, ask.picture);
        now = ask.nextTickNs;
    }
}

// A change that may hide in the frame after a picture is looked for a second later, once.
TEST(FrameClock, AChangeSaidRightAfterAPictureIsCheckedWithOnePictureASecondLater) {
    FrameClock clock(100 * kMs);
    int64_t now = 0;
    const auto tick = [&] {
        const FrameClock::Ask ask = clock.Tick(false, now);
        now = ask.nextTickNs;
        return ask;
    };
    ASSERT_TRUE(tick().picture);
    clock.Answered(true, true);
    ASSERT_TRUE(tick().picture);
    clock.Answered(false, true);  // the same picture: the page stands still
    ASSERT_FALSE(tick().picture);
    clock.Answered(true, false);  // said right after a picture: maybe
    int framesWithout = 1;
    for (; framesWithout < 20 && !tick().picture; ++framesWithout) clock.Answered(false, false);
    EXPECT_EQ(framesWithout, 10) << "a second at 10 frames a second";
    clock.Answered(false, true);  // still the same picture
    clock.Tick(false, now);
    clock.Answered(false, false);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(tick().picture) << "nothing said after it: no more pictures";
        clock.Answered(false, false);
    }
}

// A slow frame costs its own time only: the tick it missed is asked for at its answer, once.
TEST(FrameClock, ATickMissedWhileAFrameIsOutIsAskedAtItsAnswer) {
    FrameClock clock(33 * kMs);
    ASSERT_TRUE(clock.Tick(false, 0).frame);
    EXPECT_FALSE(clock.Answered(true, true)) << "answered in time: nothing owed";
    ASSERT_TRUE(clock.Tick(false, 33 * kMs).frame);
    EXPECT_FALSE(clock.Tick(false, 66 * kMs).frame);
    EXPECT_FALSE(clock.Tick(false, 99 * kMs).frame);
    ASSERT_TRUE(clock.Answered(true, true)) << "two ticks missed, one frame owed";
    const FrameClock::Ask owed = clock.AskOwed(false);
    EXPECT_TRUE(owed.frame);
    EXPECT_TRUE(owed.picture);
    EXPECT_FALSE(clock.Tick(false, 132 * kMs).frame) << "the owed frame is out";
    EXPECT_TRUE(clock.Failed());
    EXPECT_FALSE(clock.AskOwed(true).frame) << "hidden meanwhile";
    EXPECT_TRUE(clock.Tick(false, 165 * kMs).frame);
}

TEST(FrameClock, TicksKeepTheirRhythmAndALateOneStartsItAgainFromNow) {
    FrameClock clock(10 * kMs);
    EXPECT_EQ(clock.Tick(false, 0).nextTickNs, 10 * kMs);
    EXPECT_EQ(clock.Tick(false, 12 * kMs).nextTickNs, 20 * kMs);  // a little late: same rhythm
    EXPECT_EQ(clock.Tick(false, 75 * kMs).nextTickNs, 85 * kMs);  // far behind: from now
    EXPECT_EQ(FrameClock(0).intervalNs(), 1);
}

}  // namespace
