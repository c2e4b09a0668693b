// The system-audio source against the private sound server: null sinks in the formats of real
// devices made the default output, a tone played into them with pacat.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "audio/audio_context.h"
#include "audio/system_grabber.h"
#include "audio_test_support.h"
#include "media_test_support.h"
#include "pulse_test_support.h"
#include "tests/tools/wait_for.h"

using namespace acapture;

namespace {

constexpr int16_t kToneFloor = 4000;  // the tone plays at half scale; silence is 0

class SystemGrabberPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
        context = std::make_unique<CAudioContext>();
        context->SetCallback(&SystemGrabberPulseTest::OnEvent, this);
        context->getMixer()->startManual();
        grabber = static_cast<CSystemGrabber*>(context->createSource(kSystemAudioSource));
    }
    void TearDown() override {
        if (context) context->getMixer()->stopMixing();
    }

    static int64_t OnEvent(uint32_t kind, void* payload, void* c) {
        auto* self = static_cast<SystemGrabberPulseTest*>(c);
        if (kind == kAudioEventLevel) {
            ++self->pushes;
        } else {
            const auto* block = static_cast<AudioBlock*>(payload);
            self->played.insert(self->played.end(), block->samples, block->samples + block->sampleCount);
        }
        return 1;
    }

    // A sink of the given format made the default output.
    void UseSink(const std::vector<std::string>& options) {
        defaultSink.reset();
        sink.reset();
        sink = std::make_unique<audiotest::NullSink>("kv_system_" + std::to_string(getpid()), options);
        ASSERT_TRUE(sink->Loaded());
        defaultSink = std::make_unique<audiotest::DefaultSink>(sink->Name());
    }

    void StartCapturing() {
        grabber->start();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return pushes > 0; })) << "nothing captured";
    }

    // Plays a 1000 Hz tone of the given length into the sink as 48000 Hz float stereo, to its end.
    void PlayTone(double seconds) {
        const auto raw = folder.path / "tone.f32";
        ASSERT_TRUE(audiotest::MakeMedia({"-f", "lavfi", "-i",
                                          "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=" +
                                              std::to_string(seconds),
                                          "-f", "f32le"},
                                         raw));
        const pid_t pacat = audiotest::Spawn({"pacat", "--playback", "--raw", "--device=" + sink->Name(),
                                              "--format=float32le", "--rate=48000", "--channels=2", raw.string()});
        ASSERT_GT(pacat, 0);
        waitpid(pacat, nullptr, 0);
    }

    // Plays one second of tone and checks that it came out whole, at 44100 Hz and at its pitch.
    void ExpectOneSecondOfTone() {
        PlayTone(1.0);
        const int after = pushes;
        ASSERT_TRUE(kvtest::WaitUntil([&] { return pushes > after + 20; }));  // the tail of the tone too
        const std::vector<int16_t> out = Drain();
        const auto [from, to] = ToneSpan(out);
        ASSERT_GT(to, from + 4 * 4410) << "no tone";
        // One second of tone is 44100 frames here, give or take the edges of the tone, which a
        // surround output's mix-down softens by about 10 ms (48000 Hz taken for 44100 would be 9 %).
        EXPECT_NEAR(static_cast<double>(to - from), 44100.0, 882.0);
        EXPECT_NEAR(audiotest::ToneFrequency(out, 0, from + 4410, to - 4410), 1000.0, 5.0);
        EXPECT_NEAR(audiotest::ToneFrequency(out, 1, from + 4410, to - 4410), 1000.0, 5.0);
    }

    // Everything the running capture has pushed so far, in whole mixer blocks.
    std::vector<int16_t> Drain() {
        CAMixer::StepState step;
        while (step.debt == 0) context->getMixer()->mixStep(step);
        played.resize(played.size() - CAMixer::kBlockSamples);  // the silent block of the short track
        return std::exchange(played, {});
    }

    // Frames from the first to the last loud sample.
    static std::pair<size_t, size_t> ToneSpan(const std::vector<int16_t>& stereo) {
        auto loud = [](int16_t s) { return std::abs(s) > kToneFloor; };
        const auto first = std::find_if(stereo.begin(), stereo.end(), loud);
        if (first == stereo.end()) return {0, 0};
        const auto last = std::find_if(stereo.rbegin(), stereo.rend(), loud);
        return {static_cast<size_t>(first - stereo.begin()) / 2, static_cast<size_t>(stereo.rend() - last) / 2};
    }

    audiotest::TempFolder folder;
    std::unique_ptr<audiotest::NullSink> sink;
    std::unique_ptr<audiotest::DefaultSink> defaultSink;
    std::unique_ptr<CAudioContext> context;
    CSystemGrabber* grabber = nullptr;
    std::atomic<int> pushes{0};
    std::vector<int16_t> played;  // filled by Drain on the test thread
};

// Stereo, and the surround outputs a desktop may have: the server mixes them down to stereo.
TEST_F(SystemGrabberPulseTest, DevicesOfEveryLayoutAreCapturedAt44100AtTheirPitch) {
    for (const char* channels : {"channels=2", "channels=6", "channels=8"}) {
        SCOPED_TRACE(channels);
        UseSink({"rate=48000", "format=float32le", channels});
        StartCapturing();
        EXPECT_EQ(grabber->getChannels(), 2);
        EXPECT_EQ(grabber->getSampleRate(), 48000);
        EXPECT_EQ(grabber->getBitsPerSample(), 16);
        ExpectOneSecondOfTone();
        grabber->stop();
    }
}

TEST_F(SystemGrabberPulseTest, PausedSourcePushesWhatPlayedMeanwhileAfterResume) {
    UseSink({"rate=48000", "format=float32le", "channels=2"});
    StartCapturing();
    grabber->pauseSource();
    PlayTone(0.4);
    EXPECT_EQ(ToneSpan(Drain()).second, 0u) << "the tone was pushed while paused";
    grabber->resumeSource();
    std::vector<int16_t> out;
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        const std::vector<int16_t> more = Drain();
        out.insert(out.end(), more.begin(), more.end());
        return ToneSpan(out).second > 0;
    }));
}

// A device replaced while capturing (a card switched to another profile brings a new device at
// another rate and layout) is followed without a new start; so is the server's own choice when
// the default output goes away.
TEST_F(SystemGrabberPulseTest, ReplacedOrVanishedDeviceIsFollowed) {
    UseSink({"rate=44100", "format=s16le", "channels=2"});
    StartCapturing();
    auto replacement = std::make_unique<audiotest::NullSink>("kv_system_next_" + std::to_string(getpid()),
                                                             std::vector<std::string>{"rate=48000", "channels=6"});
    ASSERT_TRUE(replacement->Loaded());
    {
        audiotest::DefaultSink next(replacement->Name());
        sink.reset();  // the output it replaces goes
        ASSERT_TRUE(kvtest::WaitUntil([&] { return grabber->getSampleRate() == 48000; })) << "not followed";
        EXPECT_TRUE(grabber->isRunning());
        sink = std::move(replacement);
        Drain();
        ExpectOneSecondOfTone();
    }
    sink.reset();  // the server falls back on its own default output
    const int before = pushes;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return pushes > before + 10; }));
    EXPECT_TRUE(grabber->isRunning());
    grabber->stop();
    EXPECT_FALSE(grabber->isRunning());
}

}  // namespace
