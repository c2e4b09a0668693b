// The audio road against the private sound server: a pipe-source microphone into the mixer,
// the speaker output onto the null sink, the mixed blocks out through the virtual microphone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "audio/audio_context.h"
#include "audio/audio_driver.h"
#include "audio/audio_output.h"
#include "audio/mike_grabber.h"
#include "audio_test_support.h"
#include "platform/sys/clock.h"
#include "pulse_test_support.h"
#include "tests/tools/wait_for.h"

using namespace acapture;
using namespace std::chrono_literals;

namespace {

constexpr size_t kBlockBytes = 4096;

// Paces a loop at one block per 23.22 ms from its start.
class Pacer {
public:
    void WaitFor(size_t block) {
        auto due = start_ + std::chrono::nanoseconds(static_cast<int64_t>(block * CAMixer::kBlockPeriodMs * 1e6));
        std::this_thread::sleep_until(due);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Walks the received bytes from g against the written ones from w: they must match, except
// that whole written blocks may be missing. Empty when they do, else where they part.
std::string FollowWithWholeBlockGaps(const std::vector<uint8_t>& got, size_t g, const std::vector<uint8_t>& written,
                                     size_t w) {
    auto same = [&](size_t gi, size_t wi, size_t n) {
        return wi + n <= written.size() && std::equal(got.begin() + static_cast<ptrdiff_t>(gi),
                                                      got.begin() + static_cast<ptrdiff_t>(gi + n),
                                                      written.begin() + static_cast<ptrdiff_t>(wi));
    };
    while (g < got.size()) {
        const size_t n = std::min((w / kBlockBytes + 1) * kBlockBytes - w, got.size() - g);
        if (same(g, w, n)) {
            g += n;
            w += n;
            continue;
        }
        if (w % kBlockBytes != 0) return "mismatch inside a block at received byte " + std::to_string(g);
        const size_t window = std::min(kBlockBytes, got.size() - g);
        size_t next = w + kBlockBytes;
        while (next + window <= written.size() && !same(g, next, window)) next += kBlockBytes;
        if (next + window > written.size()) return "received byte " + std::to_string(g) + " was never written";
        w = next;
    }
    return "";
}

std::vector<int16_t> WithoutZeros(const std::vector<int16_t>& in) {
    std::vector<int16_t> out;
    for (int16_t s : in)
        if (s != 0) out.push_back(s);
    return out;
}

class PulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
    }
    audiotest::TempFolder folder;
    std::string unique = std::to_string(getpid());
};

TEST_F(PulseAudioTest, MonitorsAreMicrophonesUnderTheServersNamesButNotThoseOfOurPages) {
    audiotest::NullSink speakers("kv_speakers_" + unique, {"sink_properties=device.description=Speakers" + unique});
    audiotest::NullSink page("brovix_" + unique + "_3");
    ASSERT_TRUE(speakers.Loaded());
    ASSERT_TRUE(page.Loaded());
    CAudioContext context;
    std::vector<std::string> names, paths;
    IAudioInputs* inputs = context.getInputs(true);
    for (int32_t i = 0; i < inputs->size(); ++i) {
        names.push_back(inputs->at(i)->getName());
        paths.push_back(inputs->at(i)->getDisplayName());
    }
    const auto listed = [](const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    EXPECT_TRUE(listed(names, "Monitor of Speakers" + unique));
    EXPECT_TRUE(listed(paths, speakers.Name() + ".monitor"));
    EXPECT_FALSE(listed(paths, page.Name() + ".monitor"));
}

TEST_F(PulseAudioTest, RampFromAPipeMicrophoneArrivesIntactThroughTheMixer) {
    audiotest::PipeSource source("kv_ramp_mic_" + unique, folder.path / "mic", "RampMic" + unique);
    ASSERT_TRUE(source.Loaded());
    CAudioContext context;
    std::string id;
    IAudioInputs* inputs = context.getInputs(true);
    for (int i = 0; i < inputs->size(); ++i)
        if (inputs->at(i)->getDisplayName() == source.Name()) id = inputs->at(i)->getId();
    ASSERT_FALSE(id.empty());

    struct Seen {
        std::mutex lock;
        std::vector<int16_t> mixed;
        size_t pushes = 0;
    } seen;
    context.SetCallback(
        [](uint32_t kind, void* payload, void* c) -> int64_t {
            auto* s = static_cast<Seen*>(c);
            std::lock_guard<std::mutex> lock(s->lock);
            if (kind == kAudioEventLevel) {
                ++s->pushes;
                return 1;
            }
            auto* block = static_cast<AudioBlock*>(payload);
            s->mixed.insert(s->mixed.end(), block->samples, block->samples + block->sampleCount);
            return 1;
        },
        &seen);
    auto* mic = static_cast<CMikeGrabber*>(context.createSource(kMicrophoneSource));
    mic->setDeviceId(id.c_str());
    context.setActive(true);
    std::this_thread::sleep_for(200ms);

    std::vector<int16_t> ramp = audiotest::NonZeroRamp(44100);  // one second
    const auto* bytes = reinterpret_cast<const uint8_t*>(ramp.data());
    const size_t total = ramp.size() * 2;
    {
        // The server holds the FIFO open for reading, so opening it never waits.
        int fd = open((folder.path / "mic").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        Pacer pacer;
        bool written = true;
        for (size_t off = 0, n = 0; written && off < total; off += kBlockBytes, ++n) {
            pacer.WaitFor(n);
            written = audiotest::WriteWithin(fd, bytes + off, std::min(kBlockBytes, total - off), 5000);
        }
        close(fd);
        ASSERT_TRUE(written) << "the microphone stopped reading";
    }
    // Until all but what the microphone and the mixer may still hold back has come out.
    kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(seen.lock);
        return WithoutZeros(seen.mixed).size() >= ramp.size() - 3 * 2048 && seen.pushes >= total / kBlockBytes;
    }, 5s, 20ms);
    context.setActive(false);

    std::lock_guard<std::mutex> lock(seen.lock);
    std::vector<int16_t> heard = WithoutZeros(seen.mixed);
    // All but what the microphone and the mixer still hold back (under three blocks) came out,
    // unchanged and in order, in 4096-byte pushes.
    ASSERT_GE(heard.size(), ramp.size() - 3 * 2048);
    ASSERT_LE(heard.size(), ramp.size());
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), ramp.begin()));
    EXPECT_EQ(seen.pushes, total / kBlockBytes);
}

TEST_F(PulseAudioTest, SpeakerOutputIsHeardOnTheSinkMonitor) {
    // A sink of this test alone, made the default output of this process, so that nothing
    // another test plays mixes into what is heard.
    audiotest::NullSink sink("kv_speaker_" + unique);
    ASSERT_TRUE(sink.Loaded());
    setenv("PULSE_SINK", sink.Name().c_str(), 1);
    CAudioDriver noDriver(folder.path / "none");
    std::mutex lock;
    std::vector<int16_t> recorded;
    auto heardCount = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return WithoutZeros(recorded).size();
    };
    // An idle null sink renders in long stretches: room for them in the monitor's queue, and a
    // first chunk awaited before playing, so nothing is lost to the start of the recording.
    auto monitor = platform::audio::Backend()->OpenCapture(
        sink.Name() + ".monitor", kBlockBytes, 200, [&](const uint8_t* data, size_t n) {
            std::lock_guard<std::mutex> guard(lock);
            const auto* s = reinterpret_cast<const int16_t*>(data);
            recorded.insert(recorded.end(), s, s + n / 2);
        });
    ASSERT_NE(monitor, nullptr);
    kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !recorded.empty();
    }, 3s, 10ms);
    std::vector<int16_t> ramp = audiotest::NonZeroRamp(43 * 1024);  // whole blocks, about one second
    {
        CAudioOutput speaker(nullptr, noDriver);
        ASSERT_TRUE(speaker.HasDevice());
        Pacer pacer;
        for (size_t n = 0; n * 2048 < ramp.size(); ++n) {
            pacer.WaitFor(n);
            speaker.Write(ramp.data() + n * 2048, static_cast<int32_t>(kBlockBytes));
        }
        kvtest::WaitUntil([&] { return heardCount() >= ramp.size() - 2 * 2048; }, 5s, 10ms);
        speaker.Close();
        EXPECT_EQ(speaker.DroppedBlocks(), 0u);
    }
    monitor.reset();
    // What the sink plays is the ramp, unchanged: every sound frame heard is a frame of the ramp,
    // most of the ramp is heard, and long stretches of it arrive in order. (A busy server may
    // cut the start of a new stream short or re-render around an underrun, so the test does not
    // ask for one single stretch.)
    std::vector<int16_t> heard = WithoutZeros(recorded);
    ASSERT_EQ(heard.size() % 2, 0u);
    const size_t frames = ramp.size() / 2;
    std::vector<bool> seen(frames, false);
    size_t run = 0, longestRun = 0;
    int64_t previous = -2;
    for (size_t i = 0; i < heard.size(); i += 2) {
        const int64_t k = (static_cast<int64_t>(heard[i + 1]) - 1) * 32000 + heard[i] - 1;
        ASSERT_TRUE(k >= 0 && static_cast<size_t>(k) < frames) << "not a ramp frame at " << i;
        seen[static_cast<size_t>(k)] = true;
        run = k == previous + 1 ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        previous = k;
    }
    EXPECT_GE(static_cast<size_t>(std::count(seen.begin(), seen.end(), true)), frames / 2);
    EXPECT_GE(longestRun, frames / 4);
}

TEST_F(PulseAudioTest, VirtualMicrophoneCarriesTheMixedBlocksToOtherPrograms) {
    // The runtime folder of this test alone, so the FIFO's fixed name does not meet another run.
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    const std::filesystem::path fifo = platform::audio::VirtualMicrophone::DefaultPath();
    ASSERT_FALSE(fifo.empty());
    audiotest::PipeSource source("kv_vmic_" + unique, fifo, "Kestrava_Virtual_Microphone_" + unique);
    ASSERT_TRUE(source.Loaded());
    CAudioDriver driver(fifo);
    EXPECT_EQ(driver.query(), platform::audio::VirtualMicrophone::kProbeAnswer);

    const std::filesystem::path recording = folder.path / "recorded.raw";
    int out = open(recording.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t parec = audiotest::Spawn({"parec", "-d", source.Name(), "--raw", "--format=s16le", "--rate=44100",
                                    "--channels=2", "--latency-msec=20"},
                                   out);
    close(out);
    ASSERT_GT(parec, 0);
    std::this_thread::sleep_for(300ms);

    struct Sink {
        CAudioOutput* output;
        std::vector<uint8_t> written;
    };
    CAudioOutput output("Kestrava", driver);
    Sink sink{&output, {}};
    CAMixer mixer;
    mixer.setBlockCallback(
        [](const int16_t* samples, uint64_t count, void* c) -> uint8_t {
            auto* s = static_cast<Sink*>(c);
            s->output->Write(samples, static_cast<int32_t>(count * 2));
            const auto* b = reinterpret_cast<const uint8_t*>(samples);
            s->written.insert(s->written.end(), b, b + count * 2);
            return 1;
        },
        &sink);
    mixer.startMixing();
    std::vector<int16_t> ramp = audiotest::NonZeroRamp(43 * 1024);  // whole blocks, about one second
    AudioLevelInfo tag{3, "ramp", nullptr, 0};
    Pacer pacer;
    for (size_t n = 0; n * 2048 < ramp.size(); ++n) {
        pacer.WaitFor(n);
        mixer.pushSamples(7, ramp.data() + n * 2048, kBlockBytes, &tag, false);
    }
    std::this_thread::sleep_for(300ms);
    mixer.stopMixing();
    std::this_thread::sleep_for(300ms);
    kill(parec, SIGTERM);
    waitpid(parec, nullptr, 0);

    std::ifstream in(recording, std::ios::binary);
    std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The recorder may join a little late (the pipe source drops what nobody records), and a
    // reader that lags makes the writer drop whole blocks rather than wait; everything else
    // arrives byte for byte and in order.
    auto isSound = [](uint8_t b) { return b != 0; };
    auto gotSound = std::find_if(got.begin(), got.end(), isSound);
    auto writtenSound = std::find_if(sink.written.begin(), sink.written.end(), isSound);
    ASSERT_NE(gotSound, got.end());
    size_t g = static_cast<size_t>(gotSound - got.begin());
    const size_t firstWindow = std::min<size_t>(kBlockBytes, got.size() - g);
    auto at = std::search(sink.written.begin(), sink.written.end(), gotSound, gotSound + firstWindow);
    ASSERT_NE(at, sink.written.end());
    EXPECT_EQ(FollowWithWholeBlockGaps(got, g, sink.written, static_cast<size_t>(at - sink.written.begin())), "");
    EXPECT_GE(got.size() - g, static_cast<size_t>(sink.written.end() - writtenSound) / 2);
}

}  // namespace
