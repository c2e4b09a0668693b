// The sound player: which files it takes, our own shutter sound, and silence without a server.
#include "platform/audio/wave_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/audio/audio_backend.h"
#include "platform/sys/resources.h"
#include "tests/platform/audio/wave_file.h"

using namespace platform::audio;

namespace {

TEST(WaveSamples, TakesOnlyPcmSixteenBitStereoAt44100) {
    // Ten milliseconds of tone keeps the cases quick while still giving real bytes to compare.
    const std::vector<uint8_t> data = audiotest::ToneBytes(0.01);
    struct Case {
        const char* name;
        audiotest::WaveFields fields;
        bool taken;
    } const cases[] = {
        {"the backend's format", {}, true},
        {"an odd-sized chunk before the data", {.extraChunk = "LIST", .extraSize = 5}, true},
        {"mono", {.channels = 1}, false},
        {"48000 Hz", {.rate = 48000}, false},
        {"8-bit", {.bits = 8}, false},
        {"floating point", {.format = 3, .bits = 32}, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> samples = WaveSamples(audiotest::MakeWave(data, c.fields));
        // Whole vectors are compared, so an accepted file must yield exactly its data chunk. RIFF
        // pads an odd chunk to an even length, so a reader that stepped over "LIST" by its bare
        // size of 5 would land one byte off and fail here.
        EXPECT_EQ(samples == data, c.taken) << c.name;
        // Unequal samples alone would also pass for a wrongly decoded file; a refusal has to
        // return nothing.
        if (!c.taken) {
            EXPECT_TRUE(samples.empty()) << c.name;
        }
    }
    std::vector<uint8_t> cut = audiotest::MakeWave(data);
    cut.resize(cut.size() - 100);  // the data chunk says more than the file holds
    EXPECT_TRUE(WaveSamples(cut).empty());
    EXPECT_TRUE(WaveSamples({}).empty());
    const std::vector<uint8_t> notWave(64, 'x');
    EXPECT_TRUE(WaveSamples(notWave).empty());
}

TEST(WaveSamples, TheShutterSoundIsOursAndShort) {
    const std::vector<uint8_t> samples = WaveSamples(platform::sys::FindResource("shutter_sound", "wave"));
    ASSERT_FALSE(samples.empty());
    // The cast keeps the fraction, without which a sound shorter than a second could come out as
    // 0.
    const double seconds = double(samples.size()) / kBytesPerSecond;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 0.5);
}

TEST(WavePlayer, WithoutASoundServerPlaysNothingAndEndsAtOnce) {
    const char* old = std::getenv("PULSE_SERVER");
    // The value is copied before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("PULSE_SERVER", "unix:/nonexistent/kv-no-server", 1);
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block destroys the player before the clock is read again, so time its
        // destructor spends waiting counts towards the two seconds.
        WavePlayer player;
        EXPECT_TRUE(player.Play(audiotest::MakeWave(audiotest::ToneBytes(0.3))));
        EXPECT_TRUE(player.Play(audiotest::MakeWave(audiotest::ToneBytes(0.3))));  // a second one too
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Tests in one process share the environment, so an unset variable is removed again rather
    // than left as an empty string.
    if (saved)
        setenv("PULSE_SERVER", saved->c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    WavePlayer refused;
    EXPECT_FALSE(refused.Play(audiotest::MakeWave(audiotest::ToneBytes(0.1), {.channels = 1})));
}

}  // namespace
