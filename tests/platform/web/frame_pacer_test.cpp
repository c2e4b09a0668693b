#include "platform/web/frame_pacer.h"

#include <gtest/gtest.h>

using platform::web::FramePacer;
using platform::web::ScreencastFrameEvent;

namespace {

constexpr int64_t kMs = 1'000'000;

ScreencastFrameEvent Picture(int64_t ackId) { return {"p" + std::to_string(ackId), ackId}; }

TEST(FramePacer, PaintsAtMostOncePerIntervalTheNewestWinsAndTheLastIsFlushed) {
    FramePacer pacer(100 * kMs);
    // The first picture paints at once.
    auto offered = pacer.Offer(Picture(1), 0);
    EXPECT_FALSE(offered.replaced);
    EXPECT_EQ(offered.paintAtNs, 0);
    EXPECT_EQ(pacer.Take(0)->ackId, 1);
    // Three within the interval: one paint, at the interval's end, of the newest; the two before
    // it come back to be acknowledged unpainted.
    offered = pacer.Offer(Picture(2), 10 * kMs);
    EXPECT_EQ(offered.paintAtNs, 100 * kMs);
    offered = pacer.Offer(Picture(3), 20 * kMs);
    EXPECT_EQ(offered.replaced->ackId, 2);
    EXPECT_FALSE(offered.paintAtNs) << "already scheduled";
    offered = pacer.Offer(Picture(4), 30 * kMs);
    EXPECT_EQ(offered.replaced->ackId, 3);
    EXPECT_EQ(pacer.Take(100 * kMs)->ackId, 4);
    // A picture long after the last paint paints at once; a late paint moves the next one.
    EXPECT_EQ(pacer.Offer(Picture(5), 500 * kMs).paintAtNs, 500 * kMs);
    EXPECT_EQ(pacer.Take(530 * kMs)->ackId, 5);
    EXPECT_EQ(pacer.Offer(Picture(6), 540 * kMs).paintAtNs, 630 * kMs);
    // A scheduled paint with nothing held (cannot happen by itself) gives nothing.
    EXPECT_EQ(pacer.Take(630 * kMs)->ackId, 6);
    EXPECT_FALSE(pacer.Take(700 * kMs));
}

}  // namespace
