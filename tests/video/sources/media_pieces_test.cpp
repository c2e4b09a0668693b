// The queue, the ring and the direct colour conversion of media-file playback.
#include <random>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "video/sources/frame_ring.h"
#include "video/sources/packet_queue.h"
#include "video/sources/yuv420_to_bgra.h"

using vcapture::FrameRing;
using vcapture::FrameStamp;
using vcapture::PacketQueue;

namespace {

// Queues five packets into room for three: pts 0, 1 and 2 are accepted, 3 and 4 refused, and the
// pops then return 0, 1, 2 and finally null.
TEST(PacketQueue, AFullQueueDropsThePacketAndPopsOldestFirst) {
    PacketQueue queue(3);
    AVPacket* packet = av_packet_alloc();
    for (int64_t pts = 0; pts < 5; ++pts) {
        // One packet object is reused for each push, so a queue that merely kept its pointer would
        // show the last pts in every entry.
        packet->pts = pts;
        EXPECT_EQ(queue.push(packet), pts < 3) << pts;
    }
    EXPECT_TRUE(queue.full());
    for (int64_t expected = 0; expected < 3; ++expected) {
        AVPacket* popped = queue.pop();
        ASSERT_NE(popped, nullptr);
        EXPECT_EQ(popped->pts, expected);
        // A popped packet belongs to the caller, which has to free it.
        av_packet_free(&popped);
    }
    EXPECT_EQ(queue.pop(), nullptr);
    av_packet_free(&packet);
}

TEST(FrameRing, TheNewestFrameWaitsForItsSuccessor) {
    FrameRing ring;
    AVFrame* frame = av_frame_alloc();
    AVFrame* taken = av_frame_alloc();
    FrameStamp stamp;
    // Format and size are set on each call, so the lambda does not depend on what the ring left in
    // the frame. A failed ASSERT here leaves only the lambda, not the test.
    const auto put = [&](double seconds) {
        frame->format = AV_PIX_FMT_GRAY8;
        frame->width = frame->height = 2;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        ring.put(frame, {seconds, 0, 0, false});
    };
    put(0.0);
    EXPECT_FALSE(ring.take(taken, stamp)) << "a single frame never leaves";
    put(0.04);
    ASSERT_TRUE(ring.take(taken, stamp));
    EXPECT_DOUBLE_EQ(stamp.seconds, 0.0);
    EXPECT_EQ(taken->width, 2);
    // 0.04 is now the newest frame and is held back in its turn.
    EXPECT_FALSE(ring.take(taken, stamp));
    // A pause frees what was decoded; the ring then starts again from what comes next.
    put(0.08);
    // Two frames are waiting here, 0.04 and 0.08, and both must go: the next one taken below is
    // 0.12.
    ring.freeFrames();
    EXPECT_EQ(ring.size(), 0u);
    ring.ensureFrames();
    put(0.12);
    put(0.16);
    ASSERT_TRUE(ring.take(taken, stamp));
    EXPECT_DOUBLE_EQ(stamp.seconds, 0.12);
    // A seek forgets everything.
    ring.reset();
    EXPECT_EQ(ring.size(), 0u);
    av_frame_free(&frame);
    av_frame_free(&taken);
}

// The direct conversion against the scaler's own (bicubic, same BT.601 studio-range matrix).
TEST(Yuv420ToBgra, MatchesTheScalerForEightAndTenBitSamples) {
    struct Case {
        AVPixelFormat format;
        vcapture::SampleDepth depth;
    };
    const Case cases[] = {{AV_PIX_FMT_YUV420P, vcapture::SampleDepth::k8Bit},
                          {AV_PIX_FMT_YUV420P10LE, vcapture::SampleDepth::k10Bit}};
    constexpr int kWidth = 64;
    constexpr int kHeight = 36;
    // A fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        AVFrame* frame = av_frame_alloc();
        frame->format = c.format;
        frame->width = kWidth;
        frame->height = kHeight;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        // Samples within the studio range, its two ends in the first two pixel pairs.
        const int scale = c.depth == vcapture::SampleDepth::k8Bit ? 1 : 4;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane ? 1 : 0;
            const int low = 16;
            const int high = plane ? 240 : 235;
            for (int y = 0; y < (kHeight >> shift); ++y)
                for (int x = 0; x < (kWidth >> shift); ++x) {
                    // Numbers the 2 x 2 pixel block a sample belongs to, alike for all planes:
                    // luma (3, 1) and chroma (1, 0) both give 1. Block 0 thus gets the low end in
                    // every plane and block 1 the high end.
                    const int pair = ((y << shift) / 2) * kWidth + (x << shift) / 2;
                    const int value =
                        scale * (pair == 0 ? low : pair == 1 ? high : std::uniform_int_distribution<>(low, high)(random));
                    // linesize counts bytes and may include padding, so the row is found in bytes
                    // before any cast to 16-bit samples.
                    uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                    if (c.depth == vcapture::SampleDepth::k8Bit)
                        row[x] = uint8_t(value);
                    else
                        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value & ~3);
                }
        }
        std::vector<uint8_t> ours(kWidth * kHeight * 4);
        vcapture::Yuv420ToBgra().Convert(frame->data, frame->linesize, kWidth, kHeight, c.depth, ours.data());

        std::vector<uint8_t> theirs(kWidth * kHeight * 4);
        SwsContext* scaler = sws_getContext(kWidth, kHeight, c.format, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                            SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        ASSERT_NE(scaler, nullptr);
        uint8_t* target[4] = {theirs.data()};
        // Rows without padding, the same layout as ours, let the two pictures be compared byte by
        // byte.
        const int stride[4] = {kWidth * 4};
        sws_scale(scaler, frame->data, frame->linesize, 0, kHeight, target, stride);
        sws_freeContext(scaler);

        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, 3);
        // Every fourth byte is alpha, which must be exactly opaque; the tolerance of 3 above would
        // let 252 pass.
        for (size_t i = 3; i < ours.size(); i += 4) ASSERT_EQ(ours[i], 255);
        av_frame_free(&frame);
    }
}

}  // namespace
