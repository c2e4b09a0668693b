// The audio-file source on real files made with the ffmpeg command. Playback is paced on a
// clock that only moves when the reader waits and stops at a gate: the reader then parks, and
// what it pushed until then is exactly the file's sound up to that time.
#include "audio/audio_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "audio/audio_context.h"
#include "audio_test_support.h"
#include "base/kv_except.h"
#include "media_test_support.h"
#include "platform/sys/event.h"
#include "tests/tools/wait_for.h"

using namespace acapture;

namespace {

// Time moves when the reader waits, up to the gate; a wait past the gate parks the reader until
// it is asked to stop.
class GatedClock final : public platform::sys::IClock {
public:
    explicit GatedClock(int64_t gateMs) : gateNs_(gateMs * 1000000) {}
    uint32_t TickMs() const override { return static_cast<uint32_t>(ns_.load() / 1000000); }
    int64_t Ns() const override { return ns_.load(); }
    void SleepNs(int64_t ns) override { ns_ = std::min(gateNs_, ns_.load() + std::max<int64_t>(ns, 0)); }
    bool WaitUntil(platform::sys::Event& event, int64_t deadlineNs) override {
        if (deadlineNs <= gateNs_) {
            if (event.IsSet()) return true;
            ns_ = std::max(ns_.load(), deadlineNs);
            return false;
        }
        ns_ = gateNs_;
        parked_ = true;
        event.Wait();
        return true;
    }
    bool Parked() const { return parked_; }

private:
    const int64_t gateNs_;
    std::atomic<int64_t> ns_{0};
    std::atomic<bool> parked_{false};
};

constexpr int32_t kTrack = 0x4100;

struct Push {
    int32_t kind;
    std::string name;
};

// The bytes of a WAV file up to its sound.
size_t HeaderSize(const std::filesystem::path& wav) {
    std::stringstream bytes;
    bytes << std::ifstream(wav, std::ios::binary).rdbuf();
    return bytes.str().find("data") + 8;
}

class AudioFileTest : public ::testing::Test {
protected:
    AudioFileTest() {
        context = std::make_unique<CAudioContext>();
        context->SetCallback(&AudioFileTest::OnEvent, this);
        context->getMixer()->startManual();
    }
    ~AudioFileTest() override { context->getMixer()->stopMixing(); }

    static int64_t OnEvent(uint32_t kind, void* payload, void* c) {
        auto* self = static_cast<AudioFileTest*>(c);
        if (kind == kAudioEventLevel) {
            const auto* info = static_cast<AudioLevelInfo*>(payload);
            self->pushes.push_back({info->kind, info->name ? info->name : ""});
            ++self->pushCount;
            if (self->onPush) self->onPush(self->pushes.size());
        } else {
            const auto* block = static_cast<AudioBlock*>(payload);
            self->played.insert(self->played.end(), block->samples, block->samples + block->sampleCount);
        }
        return 1;
    }

    std::filesystem::path Make(const std::string& name, const std::vector<std::string>& args) {
        const std::filesystem::path path = folder.path / name;
        EXPECT_TRUE(audiotest::MakeMedia(args, path)) << name;
        return path;
    }

    // Plays the file until the gated clock parks the reader, stops it and answers the mixer
    // blocks of what the reader pushed (all but the last, shorter than two blocks).
    std::vector<int16_t> PlayUntil(CAudioFile& file, const std::filesystem::path& path, GatedClock& clock) {
        context->getMixer()->removeTrack(kTrack);  // what an earlier file left behind
        file.setTrackId(kTrack);
        file.setName("Jingle");
        file.setPath(path.string().c_str());
        file.start();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return clock.Parked(); }));
        file.stop();
        // Steps until the track is too short for another block (the step then emits a silent
        // block and counts it as debt), which is left out.
        CAMixer::StepState step;
        while (step.debt == 0) context->getMixer()->mixStep(step);
        played.resize(played.size() - CAMixer::kBlockSamples);
        return played;
    }

    audiotest::FakeServer server;
    audiotest::TempFolder folder;
    audiotest::DebugTexts debug;
    std::unique_ptr<CAudioContext> context;
    std::vector<Push> pushes;  // written by the reader thread, read after it stopped
    std::atomic<size_t> pushCount{0};
    std::function<void(size_t)> onPush;
    std::vector<int16_t> played;
};

// One packet of most formats and the resampler's delay, and what the mixer leaves in the track.
constexpr int64_t kFrameTolerance = 1100 + 2048;

TEST_F(AudioFileTest, StereoFileAt44100IsPushedUnchangedUnderItsOwnTrackAndName) {
    const auto path = Make("klänge ♪.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1",
                                           "-c:a", "pcm_s16le"});
    GatedClock clock(600);
    CAudioFile file(context.get(), context->getMixer(), clock);
    EXPECT_EQ(file.getDuration(), 0);
    const std::vector<int16_t> out = PlayUntil(file, path, clock);
    const std::vector<int16_t> expected = audiotest::DecodeWithFfmpeg(path);
    ASSERT_GT(out.size(), 2u * 20000);
    ASSERT_GE(expected.size(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
    EXPECT_EQ(file.getDuration(), 1000);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.front().kind, 3);
    EXPECT_EQ(pushes.front().name, "Jingle");
    EXPECT_EQ(file.getChannels(), 2);
    EXPECT_EQ(file.getSampleRate(), 44100);
    EXPECT_EQ(file.getBitsPerSample(), 16);
    EXPECT_TRUE(debug.Texts().empty());
}

struct Conversion {
    const char* name;
    std::vector<std::string> args;
    bool mono;
};

TEST_F(AudioFileTest, ConvertedFilesPlayAtTheirSpeedAndPitch) {
    const Conversion cases[] = {
        {"tone48k.wav", {"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=2", "-ac", "2", "-c:a", "pcm_f32le"}, false},
        {"tone48k.m4a", {"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=2", "-ac", "2", "-c:a", "aac"}, false},
        {"mono22k.wav", {"-f", "lavfi", "-i", "sine=f=1000:r=22050:d=2", "-ac", "1", "-c:a", "pcm_s16le"}, true},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        const auto path = Make(c.name, c.args);
        GatedClock clock(1000);
        CAudioFile file(context.get(), context->getMixer(), clock);
        const std::vector<int16_t> out = PlayUntil(file, path, clock);
        // One second of play is one second of sound at 44100 Hz, in whole mixer blocks.
        const auto frames = static_cast<int64_t>(out.size() / 2);
        EXPECT_NEAR(frames, 44100, kFrameTolerance);
        EXPECT_NEAR(audiotest::ToneFrequency(out, 0, 4410, 39690), 1000.0, 5.0);
        if (c.mono) {
            bool equal = true;
            for (size_t f = 0; f < out.size() / 2; ++f) equal = equal && out[2 * f] == out[2 * f + 1];
            EXPECT_TRUE(equal);
            EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
        }
    }
}

TEST_F(AudioFileTest, PlaybackStartsOverWithoutAGapInTheTimeline) {
    const auto path = Make("short.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*300*t):s=44100:d=0.5",
                                         "-ac", "2", "-c:a", "pcm_s16le"});
    GatedClock clock(1600);
    CAudioFile file(context.get(), context->getMixer(), clock);
    const std::vector<int16_t> out = PlayUntil(file, path, clock);
    // The third pass of the file ends at 1.5 s of play; a timeline that began anew at each pass
    // would let the reader run on until the mixer's 10-second cap.
    EXPECT_NEAR(static_cast<int64_t>(out.size() / 2), 1600 * 441 / 10, kFrameTolerance);
    const size_t pass = 22050 * 2;
    ASSERT_GT(out.size(), 3 * pass);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + pass, out.begin() + pass));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + pass, out.begin() + 2 * pass));
}

TEST_F(AudioFileTest, SeekTakesEffectAfterTheNextPacket) {
    // 440 Hz for two seconds, then 1000 Hz; a WAV packet holds 1024 frames.
    const auto path = Make("two-tones.wav", {"-f", "lavfi", "-i",
                                             "aevalsrc=0.5*sin(2*PI*if(lt(t\\,2)\\,440\\,1000)*t):s=44100:d=4", "-ac",
                                             "2", "-c:a", "pcm_s16le"});
    struct Case {
        const char* name;
        size_t seekAtPush;  // 0: before start
        size_t firstFrameAfterSeek;
    };
    const Case cases[] = {{"before start", 0, 1024}, {"while playing", 10, 11 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        pushes.clear();
        GatedClock clock(800);
        CAudioFile file(context.get(), context->getMixer(), clock);
        if (c.seekAtPush == 0) file.seek(3000);
        onPush = [&](size_t count) {
            if (count == c.seekAtPush) file.seek(3000);
        };
        const std::vector<int16_t> out = PlayUntil(file, path, clock);
        onPush = nullptr;
        EXPECT_NEAR(audiotest::ToneFrequency(out, 0, 0, c.firstFrameAfterSeek), 440.0, 60.0);
        EXPECT_NEAR(audiotest::ToneFrequency(out, 0, c.firstFrameAfterSeek, c.firstFrameAfterSeek + 22050), 1000.0, 5.0);
    }
}

TEST_F(AudioFileTest, MissingFilesAreRefusedAtStart) {
    const std::string missing = (folder.path / "missing.mp3").string();
    const std::string cases[] = {"", missing, folder.path.string()};
    for (const std::string& path : cases) {
        CAudioFile* file = static_cast<CAudioFile*>(context->createSource(kAudioFileSource));
        file->setPath(path.c_str());
        try {
            file->start();
            ADD_FAILURE() << "no exception for \"" << path << "\"";
        } catch (const CKVExcept& e) {
            EXPECT_EQ(std::string(e.Message()), "Can't find audio file: \"" + path + "\"");
        }
        EXPECT_FALSE(file->isRunning());
    }
}

TEST_F(AudioFileTest, UnplayableFilesEndPlaybackWithTheirDebugText) {
    std::ofstream(folder.path / "notes.txt") << "not a sound at all\n";
    const auto picture = Make("red.png", {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
    const auto whole = Make("whole.m4a", {"-f", "lavfi", "-i", "sine=f=500:d=2", "-c:a", "aac"});
    std::filesystem::resize_file(whole, std::filesystem::file_size(whole) / 2);  // its index is at the end
    const auto silent = Make("silent.wav", {"-f", "lavfi", "-i", "sine=f=500:d=1", "-c:a", "pcm_s16le"});
    std::filesystem::resize_file(silent, HeaderSize(silent));  // nothing to decode
    struct Case {
        std::filesystem::path path;
        const char* text;
    };
    const Case cases[] = {{folder.path / "notes.txt", "Error opening the file! \n"},
                          {picture, "Could not find any audio stream in the file! \n"},
                          {whole, "Error opening the file! \n"},
                          {silent, "Nothing to play in the file! \n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        CAudioFile file(context.get(), context->getMixer());
        file.setPath(c.path.string().c_str());
        file.start();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !file.isRunning(); }));
        const std::vector<std::string> texts = debug.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
    }
}

TEST_F(AudioFileTest, StartAndStopAreSafeFromEveryState) {
    const auto path = Make("tone.wav", {"-f", "lavfi", "-i", "sine=f=500:d=5", "-c:a", "pcm_s16le"});
    CAudioFile file(context.get(), context->getMixer());
    file.stop();  // never started
    file.setPath(path.string().c_str());
    file.start();
    file.start();  // running: nothing
    EXPECT_TRUE(file.isRunning());
    file.stop();
    file.stop();
    EXPECT_FALSE(file.isRunning());
    file.start();  // again after a stop
    EXPECT_TRUE(file.isRunning());
    file.pauseSource();
    EXPECT_FALSE(file.isPaused());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return pushCount > 0; }));
}

TEST_F(AudioFileTest, VolumeReachesTheMixerTrackAsAHundredthOfThePercent) {
    for (int32_t type : {kSystemAudioSource, kAudioFileSource}) {
        ICaptureSource* source = context->createSource(type);
        for (int32_t percent : {0, 100, 150, 250}) {
            source->setVolume(percent);
            EXPECT_EQ(source->getVolume(), percent);
            EXPECT_FLOAT_EQ(context->getMixer()->getVolume(source->getTrackId()), percent * 0.01f) << type;
        }
    }
}

}  // namespace
