// The grabber's frame rule around a size change, with the countdown all grabbers share.
#include "video/sources/window_grabber.h"

#include <gtest/gtest.h>

using platform::gfx::SizeI;

TEST(WindowGrabberFrames, AResizeDropsTwelveFramesThenTheNewSizeIsDrawn) {
    // The countdown is shared state that outlives a test, so each test sets it back to -1, the
    // value it has when no resize is pending.
    vcapture::ResizeSkipCountdown() = -1;
    SizeI size{200, 100};
    bool resized = false;
    EXPECT_TRUE(vcapture::AcceptFrame({200, 100}, size, resized));
    EXPECT_FALSE(resized);

    int dropped = 0;
    // The first frame of the new size updates size and is itself the first of the twelve dropped.
    EXPECT_FALSE(vcapture::AcceptFrame({300, 150}, size, resized));
    EXPECT_TRUE(resized);
    EXPECT_EQ(size, (SizeI{300, 150}));
    ++dropped;
    while (!vcapture::AcceptFrame({300, 150}, size, resized)) {
        EXPECT_FALSE(resized);
        // The limit ends the test if the countdown never runs out.
        ASSERT_LT(++dropped, 100);
    }
    EXPECT_EQ(dropped, 12);
    EXPECT_TRUE(vcapture::AcceptFrame({300, 150}, size, resized));
    EXPECT_EQ(vcapture::ResizeSkipCountdown().load(), -1);
}

TEST(WindowGrabberFrames, ASecondResizeDuringTheCountdownStartsItAgain) {
    vcapture::ResizeSkipCountdown() = -1;
    SizeI size{200, 100};
    bool resized = false;
    vcapture::AcceptFrame({300, 150}, size, resized);
    for (int i = 0; i < 5; ++i) vcapture::AcceptFrame({300, 150}, size, resized);
    EXPECT_FALSE(vcapture::AcceptFrame({320, 160}, size, resized));
    EXPECT_TRUE(resized);
    // A size change leaves 10 after its own dropped frame. The five frames before would have
    // brought the first countdown lower, so 10 shows that it began again.
    EXPECT_EQ(vcapture::ResizeSkipCountdown().load(), 10);
}
