// The sound converter's bounds: whole packets of up to 4096 stereo frames, nothing beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "brovix/sound_converter.h"

namespace {

// Every case gets a converter and buffers of its own, so no case depends on what an earlier one
// left behind.
TEST(SoundConverter, TakesWholePacketsUpTo4096FramesAndNothingBeyond) {
    struct Case {
        int frames;
        bool taken;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{441, true}, Case{4096, true},
                         Case{4097, false}, Case{1 << 20, false}}) {
        // A count of -1 is raised to 0 first, because converted to size_t it would ask for a huge
        // vector.
        std::vector<int16_t> packet(size_t(std::max(c.frames, 0)) * 2);
        // Up to 4096 frames the samples run from 0 to 8191, all different, so the comparison below
        // notices a lost, swapped or shifted sample.
        for (size_t i = 0; i < packet.size(); ++i) packet[i] = int16_t(i);
        brovix::SoundConverter converter;
        std::vector<uint8_t> sent;
        const bool taken = converter.Take(packet.data(), c.frames, [&](const uint8_t* bytes, size_t count) {
            sent.assign(bytes, bytes + count);
        });
        EXPECT_EQ(taken, c.taken) << c.frames;
        if (!c.taken) {
            EXPECT_TRUE(sent.empty()) << c.frames;
            continue;
        }
        // Two 16-bit samples make 4 bytes a frame, so 441 frames give 1764 bytes. ASSERT stops
        // here on a mismatch, before memcmp could read past the shorter buffer.
        ASSERT_EQ(sent.size(), size_t(c.frames) * 4) << c.frames;
        EXPECT_EQ(std::memcmp(sent.data(), packet.data(), sent.size()), 0) << c.frames;
    }
}

TEST(SoundConverter, APacketWithoutDataIsNotTaken) {
    brovix::SoundConverter converter;
    bool sent = false;
    // Ten frames is an accepted count, so only the null pointer can be the reason for the refusal.
    EXPECT_FALSE(converter.Take(nullptr, 10, [&](const uint8_t*, size_t) { sent = true; }));
    EXPECT_FALSE(sent);
}

}  // namespace
