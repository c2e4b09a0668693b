/*
 * Runs the engine's encoders on made-up input and checks what comes out, alongside the smaller
 * parts they rely on: rate keeping, gap filling, the picture pool and the choice of threads. An
 * encoder test queues numbered frames or sine blocks with millisecond stamps, calls SetStop, and
 * then runs the job, which works through the queue and returns. The packets collected by the fake
 * input are decoded again, so the checks see real pictures and sound. Status events go through one
 * process-wide sink, which a test borrows for the length of a scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "broadcast/engine/audio_encoder.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/frame_rate_keeper.h"
#include "broadcast/engine/frame_timeline.h"
#include "broadcast/engine/h264_encoder.h"
#include "broadcast/engine/picture_pool.h"
#include "broadcast/engine/video_encoder.h"
#include "broadcast/engine/x264_threads.h"
#include "tests/broadcast/fake_encoder_input.h"
#include "tests/broadcast/media_fixtures.h"

namespace {

using bcast::FrameRateKeeper;
using Decision = FrameRateKeeper::Decision;

// One event as the sink received it. In these tests kind 3 carries an error text, and kind 4 with
// code 6 is the closed state that ends a run.
struct StatusRecord {
    int kind;
    int32_t id;
    int32_t code;
    std::string text;
};

// Captures the engine's status events for one test.
class StatusCapture {
public:
    // The engine keeps the address of this object as its context, so the object must stay where it
    // is until the destructor detaches it. Create it before the call whose events matter; earlier
    // ones are not recorded.
    StatusCapture() { bcast::SetEngineStatusSink(&StatusCapture::Sink, this); }
    ~StatusCapture() { bcast::SetEngineStatusSink(nullptr, nullptr); }
    std::vector<StatusRecord> events;

private:
    // Static because the sink is a plain function pointer; the object comes back through the
    // context. The text is copied into a string, with null stored as empty, so records do not
    // depend on the sender's buffer.
    static void Sink(int kind, int32_t id, int32_t code, const char* text, void* context) {
        static_cast<StatusCapture*>(context)->events.push_back({kind, id, code, text ? text : ""});
    }
};

// Encodes per input frame for a run of frames: how often each frame is encoded.
std::vector<int> EncodesPerFrame(double input, double output, int frames) {
    // One keeper serves the whole run, because its answers depend on the frames and encodes that
    // went before.
    FrameRateKeeper keeper(input, output);
    std::vector<int> counts;
    for (int i = 0; i < frames; ++i) {
        int count = 0;
        // The keeper is asked again after each encode until it closes the frame. kDrop ends the
        // frame without an encode, kEncodeOnce ends it after one, and the remaining answer means
        // encode and ask again. At 30 in and 60 out this counts 2 for each frame.
        for (;;) {
            const Decision decision = keeper.Decide();
            if (decision == Decision::kDrop) break;
            ++count;
            if (decision == Decision::kEncodeOnce) break;
        }
        counts.push_back(count);
    }
    return counts;
}

int Sum(const std::vector<int>& values) {
    int sum = 0;
    for (int value : values) sum += value;
    return sum;
}

TEST(FrameRateKeeper, KeepsTheOutputRate) {
    EXPECT_EQ(EncodesPerFrame(30, 30, 10), std::vector<int>(10, 1));
    EXPECT_EQ(EncodesPerFrame(30, 60, 10), std::vector<int>(10, 2));
    EXPECT_EQ(EncodesPerFrame(60, 30, 6), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    // 60 frames at 30 per second last two seconds, which hold 50 pictures at 25 per second.
    EXPECT_EQ(Sum(EncodesPerFrame(30, 25, 60)), 50);
    // 29.97 in, 30 out: the first frame twice, then one more picture about every 1000 frames.
    const auto ntsc = EncodesPerFrame(29.97, 30, 3000);
    EXPECT_EQ(ntsc[0], 2);
    EXPECT_EQ(ntsc[1], 1);
    // 3000 frames at 29.97 last 100.1 seconds, or 3003 pictures at 30 per second; the bounds leave
    // one picture either way for rounding.
    EXPECT_GE(Sum(ntsc), 3002);
    EXPECT_LE(Sum(ntsc), 3004);
    // Without a usable rate every frame is encoded once (no endless duplicates).
    EXPECT_EQ(EncodesPerFrame(0, 30, 3), std::vector<int>(3, 1));
    EXPECT_EQ(EncodesPerFrame(30, 0, 3), std::vector<int>(3, 1));
}

// The extra encodes (or -1: dropped) the time line asks for each stamp of a run.
TEST(FrameTimeline, FillsGapsDropsWhatTheOutputPassedAndStartsAnewOnAPeriodOrAJump) {
    // The frame period is 33.3 ms. In "one pass missed" stamp 100 belongs to slot 3 while slot 2
    // is next, so one fill is due. In "a second missed" 1066 is slot 32 with slot 2 next, hence
    // 30. Stamp 40 lies less than a period before its slot and is kept, whereas 50 after 100 is
    // more than two periods late and is dropped.
    struct Case {
        const char* what;
        std::vector<int64_t> stamps;
        std::vector<int> expected;
    } cases[] = {
        {"steady", {0, 33, 66, 100, 133}, {0, 0, 0, 0, 0}},
        {"one pass missed", {0, 33, 100, 133}, {0, 0, 1, 0}},
        {"a second missed", {0, 33, 1066}, {0, 0, 30}},
        {"late, out of order", {0, 33, 66, 100, 50}, {0, 0, 0, 0, -1}},
        {"within a frame early", {0, 33, 40}, {0, 0, 0}},
        {"new period", {0, 33, 66, 0, 33}, {0, 0, 0, 0, 0}},
        {"jump over the limit", {0, 33, 10000, 10033, 10100}, {0, 0, 0, 0, 1}},
        {"started mid-period", {5000, 5033, 5100}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        bcast::FrameTimeline timeline(30.0);
        std::vector<int> got;
        for (int64_t stamp : c.stamps) {
            const int fill = timeline.Before(stamp);
            got.push_back(fill);
            // Encoded has to be called once for each picture put out, fills included, or the next
            // slot would be wrong. For a dropped frame fill is -1, so the loop does not run and
            // the time line stays put.
            for (int i = 0; i < fill + 1; ++i) timeline.Encoded();  // the fill, then the picture
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Pictures the canvas never made (every tenth) are stood in for by the next one: the output
// keeps one picture per frame period of the stamps.
TEST(VideoEncoder, MissingPicturesAreFilledFromTheirStamps) {
    constexpr int kWidth = 320, kHeight = 240;
    kvtest::FakeEncoderInput input;
    // Frames 9, 19 and 29 are left out. The first two gaps are filled when the next frame arrives,
    // but nothing follows 29, so the run ends one picture short of 30.
    for (int i = 0; i < 30; ++i)
        if (i % 10 != 9) input.Queue(kvtest::MakeFrame(kWidth, kHeight, i), i * 100 / 3);
    input.SetStop();
    bcast::VideoEncoderJob job;
    // The output lists width, height, rate numerator and denominator, codec name and codec
    // options; 3000 over 100 is 30 frames per second.
    job.output = {kWidth, kHeight, 3000, 100, "libx264", {{"preset", "ultrafast"}}};
    job.inputWidth = kWidth;
    job.inputHeight = kHeight;
    job.inputRateNum = 3000;
    job.inputRateDen = 100;
    job.idleEndMs = 20;
    ASSERT_EQ(bcast::RunVideoEncoder(input, job), 0);
    ASSERT_EQ(input.packets.size(), 29u);  // frames 0-28: 9 and 19 repeat 10 and 20
    kvtest::Decoded decoded;
    ASSERT_TRUE(kvtest::DecodePackets(*input.holder_->Stream()->codecpar, input.RawPackets(), decoded));
    ASSERT_EQ(decoded.pictures.size(), 29u);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(kvtest::ReadFrameNumber(*decoded.pictures[i]), i % 10 == 9 ? i + 1 : i) << i;
}

// Rates are in hundredths of a frame per second, matching the denominator of 100 set in the job:
// 2997 stands for 29.97.
struct RateCase {
    int64_t inputNum;
    int64_t outputNum;
    int frames;
    std::vector<int> expectedFrameNumbers;  // decoded frame numbers, in order (prefix)
    size_t expectedPackets;
};

class VideoEncoderRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(VideoEncoderRates, EncodesRealFramesAtTheOutputRate) {
    const RateCase& rate = GetParam();
    constexpr int kWidth = 320, kHeight = 240;
    kvtest::FakeEncoderInput input;
    // Milliseconds between input frames, such as 33.33 for 3000. Each stamp is computed from the
    // index and then cut to whole milliseconds, so the rounding does not add up over the run.
    const double interval = 100000.0 / static_cast<double>(rate.inputNum);
    for (int i = 0; i < rate.frames; ++i)
        input.Queue(kvtest::MakeFrame(kWidth, kHeight, i), static_cast<int64_t>(i * interval));
    input.SetStop();

    bcast::VideoEncoderJob job;
    job.output = {kWidth, kHeight, rate.outputNum, 100, "libx264", {{"preset", "ultrafast"}}};
    job.inputWidth = kWidth;
    job.inputHeight = kHeight;
    job.inputRateNum = rate.inputNum;
    job.inputRateDen = 100;
    job.idleEndMs = 20;
    StatusCapture status;
    ASSERT_EQ(bcast::RunVideoEncoder(input, job), 0);
    ASSERT_FALSE(status.events.empty());
    // Just the last event is checked here: the run has to finish with the closed state.
    EXPECT_EQ(status.events.back().kind, 4);
    EXPECT_EQ(status.events.back().id, -1);
    EXPECT_EQ(status.events.back().code, 6);

    ASSERT_EQ(input.packets.size(), rate.expectedPackets);
    const AVStream* stream = input.holder_->Stream();
    // One frame period in the holder stream's time base (1/90000 for the raw H.264 container).
    const int64_t period = av_rescale_q(100, AVRational{1, static_cast<int>(rate.outputNum)},
                                        stream->time_base);
    // Packet times count output pictures and do not follow the input stamps: at 30 frames per
    // second they step by 3000 units of 1/90000, at 60 by 1500. Equal pts and dts mean that no
    // picture is reordered.
    for (size_t i = 0; i < input.packets.size(); ++i) {
        EXPECT_EQ(input.packets[i].packet->pts, static_cast<int64_t>(i) * period);
        EXPECT_EQ(input.packets[i].packet->dts, input.packets[i].packet->pts);
        EXPECT_EQ(input.packets[i].packet->duration, period);
    }

    kvtest::Decoded decoded;
    ASSERT_TRUE(kvtest::DecodePackets(*stream->codecpar, input.RawPackets(), decoded));
    ASSERT_EQ(decoded.pictures.size(), input.packets.size());
    EXPECT_EQ(decoded.pictures[0]->width, kWidth);
    EXPECT_EQ(decoded.pictures[0]->height, kHeight);
    // The expected numbers are a prefix of the run; the packet count above covers its full length.
    for (size_t i = 0; i < rate.expectedFrameNumbers.size(); ++i)
        EXPECT_EQ(kvtest::ReadFrameNumber(*decoded.pictures[i]), rate.expectedFrameNumbers[i])
            << "picture " << i;
}

// At 30 to 60 each frame appears twice, and at 60 to 30 every second one is dropped. At 29.97 to
// 30 the first frame is doubled at once, so 30 frames give 31 packets.
INSTANTIATE_TEST_SUITE_P(
    Rates, VideoEncoderRates,
    ::testing::Values(RateCase{3000, 3000, 30, {0, 1, 2, 3, 4, 5}, 30},
                      RateCase{3000, 6000, 30, {0, 0, 1, 1, 2, 2}, 60},
                      RateCase{6000, 3000, 30, {0, 2, 4, 6, 8, 10}, 15},
                      RateCase{2997, 3000, 30, {0, 0, 1, 2, 3, 4}, 31}));

TEST(VideoEncoder, DuplicateOfTheFirstFrameIsNotAStartOfPeriod) {
    kvtest::FakeEncoderInput input;
    for (int i = 0; i < 3; ++i) input.Queue(kvtest::MakeFrame(320, 240, i), i * 33);
    input.SetStop();
    bcast::VideoEncoderJob job;
    job.output = {320, 240, 6000, 100, "libx264", {{"preset", "ultrafast"}}};
    job.inputWidth = 320;
    job.inputHeight = 240;
    job.inputRateNum = 3000;
    job.inputRateDen = 100;
    job.idleEndMs = 20;
    ASSERT_EQ(bcast::RunVideoEncoder(input, job), 0);
    ASSERT_EQ(input.packets.size(), 6u);
    // Three frames at double rate give six packets. A repeat normally carries the stamp of its
    // frame, as 33 and 66 do, but the repeat of the frame stamped 0 carries 1, since another 0
    // would pass for the start of a new period.
    const std::vector<int64_t> stamps = {0, 1, 33, 33, 66, 66};
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(input.packets[i].mediaStamp, stamps[i]);
}

TEST(VideoEncoder, ScalesTheInputToTheOutputSizeAndSkipsShortBlocks) {
    kvtest::FakeEncoderInput input;
    input.Queue(kvtest::MakeFrame(640, 480, 5), 0);
    input.Queue(std::vector<uint8_t>(100, 7), 33);  // garbage: not a whole frame
    input.Queue(kvtest::MakeFrame(640, 480, 6), 66);
    input.SetStop();
    bcast::VideoEncoderJob job;
    job.output = {320, 240, 3000, 100, "libx264", {{"preset", "ultrafast"}}};
    job.inputWidth = 640;
    job.inputHeight = 480;
    job.inputRateNum = 3000;
    job.inputRateDen = 100;
    job.idleEndMs = 20;
    ASSERT_EQ(bcast::RunVideoEncoder(input, job), 0);
    // The garbage's frame period is filled by the next picture.
    ASSERT_EQ(input.packets.size(), 3u);
    // The short block yields no packet, and its stamp 33 appears nowhere. The frame at 66 is
    // encoded twice, once for the missing period and once for itself, with the same media stamp.
    EXPECT_EQ(input.packets[1].mediaStamp, 66);
    EXPECT_EQ(input.packets[2].mediaStamp, 66);
    // The codec is opened at the output size; scaling from 640 happens before the encoder.
    EXPECT_EQ(input.holder_->Codec()->width, 320);
}

// Encoders of several sizes, two of one size, take the same blocks at the same time: each
// encodes every block's own picture at its own size.
TEST(VideoEncoder, EncodersSharingBlocksEachGetTheirPicture) {
    constexpr int kFrames = 6;
    const std::vector<std::pair<int, int>> sizes = {{640, 480}, {320, 240}, {640, 480}, {320, 240}};
    // Sized once and never grown, because the threads below hold references to its elements. The
    // same holds for the jobs.
    std::vector<kvtest::FakeEncoderInput> inputs(sizes.size());
    for (int i = 0; i < kFrames; ++i) {
        // Numbers begin at 1, so a picture whose counter squares are all dark reads as 0 and
        // matches no frame.
        const std::vector<uint8_t> frame = kvtest::MakeFrame(640, 480, i + 1);
        auto* bytes = static_cast<uint8_t*>(std::malloc(frame.size()));
        std::memcpy(bytes, frame.data(), frame.size());
        // All four inputs share this one block and its bytes, read from four threads at once. An
        // encoder that wrote into the block would spoil the picture for the others. The malloc
        // buffer is handed to the block and not freed here.
        auto block = std::make_shared<bcast::endata_t>(bytes, frame.size(), i * 33);
        for (auto& input : inputs) input.Queue(block);
    }
    for (auto& input : inputs) input.SetStop();
    std::vector<bcast::VideoEncoderJob> jobs(sizes.size());
    std::vector<std::thread> encoders;
    for (size_t e = 0; e < sizes.size(); ++e) {
        bcast::VideoEncoderJob& job = jobs[e];
        job.output = {sizes[e].first, sizes[e].second, 3000, 100, "libx264", {{"preset", "ultrafast"}}};
        job.inputWidth = 640;
        job.inputHeight = 480;
        job.inputRateNum = 3000;
        job.inputRateDen = 100;
        job.idleEndMs = 20;
        encoders.emplace_back([&inputs, &job, e] { EXPECT_EQ(bcast::RunVideoEncoder(inputs[e], job), 0); });
    }
    // Join before looking at the inputs: the threads write their packets without a lock visible to
    // this test.
    for (std::thread& encoder : encoders) encoder.join();
    for (size_t e = 0; e < sizes.size(); ++e) {
        kvtest::FakeEncoderInput& input = inputs[e];
        kvtest::Decoded decoded;
        ASSERT_EQ(input.packets.size(), size_t(kFrames)) << e;
        ASSERT_TRUE(kvtest::DecodePackets(*input.holder_->Stream()->codecpar, input.RawPackets(), decoded));
        ASSERT_EQ(decoded.pictures.size(), size_t(kFrames)) << e;
        for (int i = 0; i < kFrames; ++i) {
            const AVFrame& picture = *decoded.pictures[size_t(i)];
            EXPECT_EQ(picture.width, sizes[e].first);
            EXPECT_EQ(picture.height, sizes[e].second);
            // The counter squares shrink with the picture: read them at its scale.
            const int square = kvtest::kCounterSquare * picture.width / 640;
            // Rebuilds the number bit by bit from the brightness at the middle of each square,
            // lowest bit first. At width 320 the squares are half as wide as at 640, so the sample
            // points move with them.
            int number = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (picture.data[0][(square / 2) * picture.linesize[0] + bit * square + square / 2] > 128) number |= 1 << bit;
            EXPECT_EQ(number, i + 1) << "encoder " << e << " picture " << i;
        }
    }
}

// An encoder converts every frame into a picture: a picture let go of gives its buffer to the
// next one, a held picture is never given out again, one that outlives its pool stays whole, and
// after a backlog only kKeptBuffers buffers stay.
TEST(PicturePool, ReleasedBuffersAreReusedAndHeldOnesKeptWhole) {
    // Besides a common size, the cases take a width that is no multiple of 32 and the smallest
    // picture possible, in planar and in interleaved chroma layout.
    const struct {
        AVPixelFormat format;
        int width, height;
    } cases[] = {{AV_PIX_FMT_YUV420P, 1280, 720}, {AV_PIX_FMT_NV12, 642, 362}, {AV_PIX_FMT_YUV420P, 1, 1}};
    for (const auto& c : cases) {
        auto pool = std::make_unique<bcast::PicturePool>(c.format, c.width, c.height);
        bcast::FramePtr held(av_frame_alloc());
        ASSERT_TRUE(pool->Fill(*held)) << c.width;
        EXPECT_EQ(held->format, c.format);
        EXPECT_EQ(held->width, c.width);
        EXPECT_EQ(held->height, c.height);
        // Rows are padded to multiples of 32 bytes, so a width of 642 needs at least 672. Code
        // that walks the picture must step by linesize, not by width.
        EXPECT_EQ(held->linesize[0] % 32, 0);
        const size_t bytes = static_cast<size_t>(av_image_get_buffer_size(c.format, c.width, c.height, 32));
        ASSERT_GE(held->buf[0]->size, bytes);
        // Marks the held buffer. The loop below writes the values 0 to 49, none of which equals
        // 0x5a (90), so a buffer given out twice would show in the last check.
        std::memset(held->buf[0]->data, 0x5a, bytes);
        for (int i = 0; i < 50; ++i) {
            bcast::FramePtr picture(av_frame_alloc());
            ASSERT_TRUE(pool->Fill(*picture));
            EXPECT_NE(picture->data[0], held->data[0]);
            std::memset(picture->buf[0]->data, i, bytes);
        }
        // Each picture of the loop is released at the end of its pass, so its buffer serves the
        // next one: one buffer held and one going round.
        EXPECT_EQ(pool->BuffersMade(), 2u) << c.width;
        std::vector<bcast::FramePtr> backlog;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 10; ++i) {
                backlog.emplace_back(av_frame_alloc());
                ASSERT_TRUE(pool->Fill(*backlog.back()));
            }
            backlog.clear();
        }
        // The first round finds one free buffer and makes nine. Clearing the backlog returns ten,
        // of which kKeptBuffers stay, so the second round makes the other 10 - kKeptBuffers. Added
        // to the two made before, that is the total.
        EXPECT_EQ(pool->BuffersMade(), 2u + 9u + (10u - bcast::PicturePool::kKeptBuffers)) << c.width;
        // The pool goes first while a picture still holds one of its buffers; the bytes must
        // remain readable and unchanged.
        pool.reset();
        const uint8_t* data = held->buf[0]->data;
        EXPECT_TRUE(std::all_of(data, data + bytes, [](uint8_t b) { return b == 0x5a; })) << c.width;
    }
    bcast::FramePtr picture(av_frame_alloc());
    // A size of zero or a missing pixel format makes Fill return false, so callers have to check
    // its result.
    EXPECT_FALSE(bcast::PicturePool(AV_PIX_FMT_YUV420P, 0, 0).Fill(*picture));
    EXPECT_FALSE(bcast::PicturePool(AV_PIX_FMT_NONE, 320, 240).Fill(*picture));
}

TEST(VideoEncoder, UnknownEncoderEndsWithOneErrorAndClosed) {
    kvtest::FakeEncoderInput input;
    input.SetStop();
    bcast::VideoEncoderJob job;
    job.output = {320, 240, 3000, 100, "no_such_h264", {}};
    job.inputWidth = 320;
    job.inputHeight = 240;
    job.inputRateNum = 3000;
    job.idleEndMs = 20;
    StatusCapture status;
    EXPECT_EQ(bcast::RunVideoEncoder(input, job), -1);
    // A failed open leaves no holder behind, so nothing may be read through it after a result of
    // -1. The error is reported first, and the closed state still follows.
    EXPECT_EQ(input.holder_, nullptr);
    ASSERT_EQ(status.events.size(), 2u);
    EXPECT_EQ(status.events[0].kind, 3);
    EXPECT_EQ(status.events[0].text, "Couldn't find encoder \"no_such_h264\"");
    EXPECT_EQ(status.events[1].kind, 4);
    EXPECT_EQ(status.events[1].code, 6);
}

// The software encoder gets tune "zerolatency" even when the options ask for another tune. The
// rule looks at the option values and not at their keys: an unrelated key with the value
// "zerolatency" is enough to leave "film" in place.
TEST(H264Encoder, TuneRuleOfTheSoftwareEncoder) {
    auto tuneOf = [](const bcast::EncoderOptionList& options) {
        bcast::VideoEncoderParams params{320, 240, 3000, 100, "libx264", options};
        bcast::OpenedH264Encoder opened = bcast::OpenH264EncoderInHolder(params, true);
        EXPECT_GE(opened.openResult, 0);
        uint8_t* value = nullptr;
        // Asks the opened codec itself for the tune in force. av_opt_get allocates the string it
        // returns, hence the copy and the av_free.
        av_opt_get(opened.holder->Codec()->priv_data, "tune", 0, &value);
        std::string tune = value ? reinterpret_cast<char*>(value) : "";
        av_free(value);
        return tune;
    };
    EXPECT_EQ(tuneOf({}), "zerolatency");
    EXPECT_EQ(tuneOf({{"tune", "film"}}), "zerolatency");
    // Some option already asks for zero latency: nothing is added.
    EXPECT_EQ(tuneOf({{"tune", "film"}, {"unused_marker", "zerolatency"}}), "film");
}

// A thread per share of work (1280x720 at the cost of "veryfast"), at least one, at most one
// per two processors.
TEST(H264Encoder, ThreadCountFollowsPictureSizePresetAndMachine) {
    struct Case {
        int64_t width, height;
        const char* preset;
        unsigned processors;
        int threads;
    };
    // A 1920x1080 picture is 2.25 times 1280x720, which rounds up to 3 threads at "veryfast";
    // 3840x2160 is 9 times and gets 9. "fast" at 1920x1080 would take 5, but 8 processors allow 4.
    // An empty or unknown preset counts like "medium", and an unknown processor count of 0 or an
    // empty picture still gives one thread.
    for (const Case& c : {Case{1280, 720, "veryfast", 8, 1}, Case{1280, 720, "superfast", 8, 1}, Case{1280, 720, "fast", 8, 2},
                          Case{1280, 720, "medium", 8, 3}, Case{1280, 720, "", 8, 3}, Case{1280, 720, "nonsense", 8, 3},
                          Case{1920, 1080, "veryfast", 8, 3}, Case{1920, 1080, "fast", 8, 4}, Case{1920, 1080, "fast", 16, 5},
                          Case{3840, 2160, "veryfast", 64, 9}, Case{1920, 1080, "placebo", 1, 1}, Case{1920, 1080, "veryfast", 0, 1},
                          Case{16, 16, "ultrafast", 8, 1}, Case{0, -5, "veryfast", 8, 1}})
        EXPECT_EQ(bcast::X264ThreadCount(c.width, c.height, c.preset, c.processors), c.threads)
            << c.width << "x" << c.height << " " << c.preset << " on " << c.processors;
    // The opened encoder has them, unless the options name a count of their own.
    const auto threadsOf = [](const bcast::EncoderOptionList& options) {
        bcast::VideoEncoderParams params{1280, 720, 3000, 100, "libx264", options};
        bcast::OpenedH264Encoder opened = bcast::OpenH264EncoderInHolder(params, true);
        EXPECT_GE(opened.openResult, 0);
        return opened.holder->Codec()->thread_count;
    };
    // hardware_concurrency may return 0 when the count is not known; the table above covers that
    // case with one thread.
    EXPECT_EQ(threadsOf({{"preset", "veryfast"}}),
              bcast::X264ThreadCount(1280, 720, "veryfast", std::thread::hardware_concurrency()));
    EXPECT_EQ(threadsOf({{"preset", "veryfast"}, {"threads", "3"}}), 3);
}

TEST(H264Encoder, ProbeFindsOnlyWhatOpensHere) {
    EXPECT_TRUE(bcast::ProbeEncoder("libx264"));
    // Starts capturing after the successful probe, so the single event belongs to the failing one.
    // The test expects an FFmpeg library that has no encoder named h264_amf.
    StatusCapture status;
    EXPECT_FALSE(bcast::ProbeEncoder("h264_amf"));
    ASSERT_EQ(status.events.size(), 1u);
    EXPECT_EQ(status.events[0].kind, 3);
    EXPECT_EQ(status.events[0].text, "Couldn't find encoder \"h264_amf\"");
    EXPECT_EQ(bcast::OpenH264Encoder({640, 480, 3000, 100, "h264_amf", {}}), -1);
}

TEST(AudioEncoder, AacPacketsDecodeBackToTheSine) {
    constexpr int kRate = 44100, kBlock = 2048;
    constexpr double kFrequency = 1000.0;
    kvtest::FakeEncoderInput input;
    const int blocks = 44;  // about two seconds
    // A block of 2048 samples lasts 46.44 ms at 44100 Hz, and each stamp marks the end of its
    // block. The sine is built from the running sample position, so it continues without a break
    // across blocks.
    for (int i = 0; i < blocks; ++i)
        input.Queue(kvtest::MakeSineBlock(static_cast<int64_t>(i) * kBlock, kBlock, kFrequency, kRate),
                    static_cast<int64_t>((i + 1) * 46.43990929705215));
    input.SetStop();
    bcast::AudioEncoderJob job;
    job.codecName = "libfdk_aac";
    job.options = {{"b", "128K"}};
    job.sampleRate = kRate;
    job.channels = 2;
    job.bitRate = kRate;
    job.idleEndMs = 20;
    StatusCapture status;
    ASSERT_EQ(bcast::RunAudioEncoder(input, job), 0);

    const AVCodecContext* context = input.holder_->Codec();
    EXPECT_EQ(context->frame_size, 1024);
    // The job's own bitRate was 44100, so 128000 shows that the "b" option wins, with "K" read as
    // 1000.
    EXPECT_EQ(context->bit_rate, 128000);
    // 44 blocks of 2048 samples make 88 frames of 1024. Up to three may be missing, as the encoder
    // works with a delay.
    const int frames = blocks * kBlock / 1024;
    ASSERT_GE(input.packets.size(), static_cast<size_t>(frames - 3));
    ASSERT_LE(input.packets.size(), static_cast<size_t>(frames));
    for (size_t i = 0; i < input.packets.size(); ++i) {
        // Audio times count samples, 1024 for each packet, in a time base of 1/44100.
        EXPECT_EQ(input.packets[i].packet->pts, static_cast<int64_t>(i) * 1024);
        EXPECT_EQ(input.packets[i].packet->duration, 1024);
    }
    EXPECT_EQ(input.holder_->Stream()->time_base.den, kRate);

    kvtest::Decoded decoded;
    ASSERT_TRUE(kvtest::DecodePackets(*input.holder_->Stream()->codecpar, input.RawPackets(), decoded));
    ASSERT_GT(decoded.audio.size(), 40000u);
    // Cuts 4096 values from both ends, where the codec's start and end would disturb the
    // measurement. The size check before it guarantees that this range exists.
    const std::vector<float> middle(decoded.audio.begin() + 4096, decoded.audio.end() - 4096);
    EXPECT_NEAR(kvtest::EstimateFrequency(middle, kRate), kFrequency, 5.0);
    float peak = 0.0f;
    for (float sample : middle) peak = std::max(peak, std::abs(sample));
    // The expected peak is an amplitude of 12000 on the 16-bit scale, about 0.366 of full scale;
    // the tolerance allows for lossy coding.
    EXPECT_NEAR(peak, 12000.0f / 32768.0f, 0.05f);
    // No error reached the status receiver; only the closed state at the end.
    ASSERT_EQ(status.events.size(), 1u);
    EXPECT_EQ(status.events[0].kind, 4);
}

TEST(AudioEncoder, BlocksOfAnySizeGiveWholeEncoderFrames) {
    kvtest::FakeEncoderInput input;
    int64_t first = 0;
    // The sizes lie below, at and above the encoder frame of 1024, so samples have to be carried
    // from one block to the next. The sum is 9824; nine frames use 9216, and the last 608 samples
    // do not become a shorter packet.
    for (int samples : {1024, 700, 3000, 100, 5000}) {
        input.Queue(kvtest::MakeSineBlock(first, samples, 440.0, 44100), first);
        first += samples;
    }
    input.Queue(std::vector<uint8_t>(3, 1), first);  // less than one sample: ignored
    input.SetStop();
    bcast::AudioEncoderJob job;
    job.codecName = "libfdk_aac";
    job.idleEndMs = 20;
    ASSERT_EQ(bcast::RunAudioEncoder(input, job), 0);
    // 9824 samples make 9 whole frames; the encoder's delay holds back at most one of them.
    EXPECT_GE(input.packets.size(), 8u);
    EXPECT_LE(input.packets.size(), 9u);
    for (const auto& captured : input.packets) EXPECT_EQ(captured.packet->duration, 1024);
}

// Like the video encoder, a failed open returns -1 and reports an error followed by the closed
// state, but the audio text does not name the codec.
TEST(AudioEncoder, UnknownEncoderFailsToOpen) {
    kvtest::FakeEncoderInput input;
    input.SetStop();
    bcast::AudioEncoderJob job;
    job.codecName = "no_such_aac";
    job.idleEndMs = 20;
    StatusCapture status;
    EXPECT_EQ(bcast::RunAudioEncoder(input, job), -1);
    ASSERT_EQ(status.events.size(), 2u);
    EXPECT_EQ(status.events[0].text, "Audio encoder : Could not open codec");
    EXPECT_EQ(status.events[1].code, 6);
}

}  // namespace
