// The sound player against the private sound server (label pulse): what it plays reaches the
// default output, as its monitor shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_backend.h"
#include "platform/audio/wave_player.h"
#include "tests/audio/pulse_test_support.h"
#include "tests/platform/audio/wave_file.h"
#include "tests/tools/wait_for.h"

using namespace platform::audio;

namespace {

TEST(WavePlayerPulse, TheSoundReachesTheDefaultOutput) {
    if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
    std::atomic<int> peak{0};
    std::atomic<size_t> bytes{0};
    auto capture = Backend()->OpenCapture(kDefaultMonitor, 4096, 200, [&](const uint8_t* data, size_t n) {
        int loudest = 0;
        for (size_t i = 0; i + 1 < n; i += 2) loudest = std::max(loudest, std::abs(int(int16_t(data[i] | data[i + 1] << 8))));
        if (loudest > peak.load()) peak = loudest;
        bytes += n;
    });
    ASSERT_NE(capture, nullptr);
    kvtest::WaitUntil([&] { return bytes.load() > 0; }, std::chrono::seconds(4));
    const int before = peak.load();

    WavePlayer player;
    ASSERT_TRUE(player.Play(audiotest::MakeWave(audiotest::ToneBytes(0.3))));
    kvtest::WaitUntil([&] { return peak.load() >= 8000; }, std::chrono::seconds(3));
    EXPECT_LT(before, 1000) << "the output was silent before";
    EXPECT_GT(peak.load(), 8000);  // the tone is at about 16000
}

}  // namespace
