/*
 * Runs CSampleConverter on hand-made packets and checks that mono or stereo input leaves it as
 * interleaved 16-bit stereo at 44100 Hz. A converter is given its input format first, by setup or
 * setupFloat, then takes packets through convert, whose return value is the number of frames to
 * read from output. allocatedSamples shows how many frames the buffer can hold, which is a
 * different number from what the last packet gave. The tests build their own converters, so they
 * can run in any order.
 */
#include "audio/sample_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using acapture::CSampleConverter;

namespace {

TEST(SampleConverterTest, AcceptsOneOrTwoChannelsOfSixteenOrThirtyTwoBits) {
    struct Case {
        int channels, rate, bits;
        bool accepted;
    };
    // Each refused row breaks a single condition (channels, bits or rate), so a failing row points
    // at the check that changed.
    const Case cases[] = {{1, 44100, 16, true}, {2, 48000, 16, true}, {2, 48000, 32, true}, {1, 8000, 32, true},
                          {0, 48000, 16, false}, {3, 48000, 16, false}, {6, 48000, 16, false}, {2, 48000, 8, false},
                          {2, 48000, 24, false}, {2, 0, 16, false}, {2, -44100, 16, false}};
    for (const Case& c : cases) {
        CSampleConverter converter;
        EXPECT_EQ(converter.setup(c.channels, c.rate, c.bits), c.accepted) << c.channels << " " << c.rate << " " << c.bits;
        EXPECT_EQ(converter.isReady(), c.accepted);
    }
}

TEST(SampleConverterTest, PacketsOfFortyEightKilohertzBecomeTheirShareOfFortyFourPointOne) {
    CSampleConverter converter;
    ASSERT_TRUE(converter.setup(2, 48000, 16));
    // 1024 * 44100 / 48000 is 940.8, hence 941.
    EXPECT_EQ(converter.allocatedSamples(), 941);  // 1024 at 48000 Hz, in 44100 Hz, rounded up
    std::vector<int16_t> packet(480 * 2);
    for (size_t f = 0; f < 480; ++f) packet[2 * f] = packet[2 * f + 1] = static_cast<int16_t>(10000 * std::sin(f * 0.13));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(packet.data());
    int total = 0;
    for (int i = 0; i < 100; ++i) {
        // 480 frames at 48000 Hz last 10 ms, which is 441 frames at 44100 Hz. A single call may
        // give fewer while the resampler holds some back, so only the sum over 100 packets, one
        // second, is compared closely.
        const int c = converter.convert(&data, 480);
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 441 + 32);  // its share, plus at most what the resampler held back
        total += c;
    }
    EXPECT_NEAR(total, 44100, 32);
    EXPECT_EQ(converter.allocatedSamples(), 941);  // reused, never grown for these packets
}

TEST(SampleConverterTest, BufferGrowsOnlyForALargerPacket) {
    CSampleConverter converter;
    ASSERT_TRUE(converter.setup(1, 44100, 32));
    // Input is already at 44100 Hz, so frames out equal frames in, and 4096 is more than the
    // 1024-frame packet the first allocation is sized for.
    std::vector<int32_t> big(4096, 1 << 20);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(big.data());
    EXPECT_EQ(converter.convert(&data, 4096), 4096);
    EXPECT_EQ(converter.allocatedSamples(), 4096);
    EXPECT_EQ(converter.convert(&data, 100), 100);
    EXPECT_EQ(converter.allocatedSamples(), 4096);
}

TEST(SampleConverterTest, MonoBecomesTwoEqualChannelsAndStereoAt44100PassesUnchanged) {
    CSampleConverter mono;
    ASSERT_TRUE(mono.setup(1, 44100, 16));
    std::vector<int16_t> in(300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 97 - 12000);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(in.data());
    ASSERT_EQ(mono.convert(&data, 300), 300);
    const auto* out = reinterpret_cast<const int16_t*>(mono.output());
    for (size_t f = 0; f < 300; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;

    CSampleConverter stereo;
    ASSERT_TRUE(stereo.setup(2, 44100, 16));
    // The same 300 samples are now read as 150 left and right pairs, 600 bytes in and out.
    ASSERT_EQ(stereo.convert(&data, 150), 150);
    EXPECT_EQ(std::memcmp(stereo.output(), in.data(), 300 * 2), 0);
}

// What the sound server's captures give: full scale maps onto the 16-bit range, beyond it clips.
TEST(SampleConverterTest, FloatSamplesBecomeSixteenBitsClippedAtFullScale) {
    CSampleConverter converter;
    EXPECT_FALSE(converter.setupFloat(6, 48000));
    ASSERT_TRUE(converter.setupFloat(2, 44100));
    const std::vector<float> in = {0.5f, -0.5f, 0.0f, 0.25f, 1.5f, -1.5f};
    const uint8_t* data = reinterpret_cast<const uint8_t*>(in.data());
    ASSERT_EQ(converter.convert(&data, 3), 3);
    const auto* out = reinterpret_cast<const int16_t*>(converter.output());
    // Full scale is 32768, so 0.5 gives 16384 and 0.25 gives 8192, while 1.5 would be 49152 and
    // stops at 32767. The tolerance of 1 leaves room for rounding.
    const int16_t expected[] = {16384, -16384, 0, 8192, 32767, -32768};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(out[i], expected[i], 1) << i;
}

}  // namespace
