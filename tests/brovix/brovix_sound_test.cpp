// The real brovix with real Chromium and the private sound server: the page's sound as AUDIO
// records at kestrava's end of the link, and brovix's own sink on the server from its start to
// every kind of end.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "brovix/page_sound.h"
#include "tests/audio/pulse_test_support.h"
#include "tests/brovix/brovix_fixture.h"
#include "tests/tools/wait_for.h"

using namespace std::chrono_literals;

namespace {

using kvtest::kEndBound;
using kvtest::kStartBound;

// Has to agree with the frequency written into the script of kTonePage.
constexpr double kToneHz = 1000;

// A tone from the page's load on, without a user gesture.
constexpr char kTonePage[] = R"(<html><body style='background:#00f'><script>
const ctx = new AudioContext(), tone = ctx.createOscillator(), gain = ctx.createGain();
tone.frequency.value = 1000; gain.gain.value = 0.5;
tone.connect(gain).connect(ctx.destination); tone.start();
</script></body></html>)";

// Sound that starts and stops again and again, each time a stream of its own.
constexpr char kFlappingPage[] = R"(<html><body style='background:#00f'><script>
let ctx = null;
setInterval(() => {
  if (ctx) { ctx.close(); ctx = null; return; }
  ctx = new AudioContext();
  const tone = ctx.createOscillator(); tone.connect(ctx.destination); tone.start();
}, 150);
</script></body></html>)";

// Collects what the audio callback delivers. The lock lets records arrive while the test reads,
// and the readers return copies, so nothing refers to the vectors after the lock is released.
class Records {
public:
    void Add(const uint8_t* bytes, int32_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        counts_.push_back(count);
        // The count is in bytes and a sample takes two, so 4096 bytes add 2048 samples. An odd
        // last byte would be dropped, here and in the copy below.
        samples_.resize(samples_.size() + size_t(count) / 2);
        std::memcpy(samples_.data() + samples_.size() - size_t(count) / 2, bytes, size_t(count) / 2 * 2);
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return counts_.size();
    }
    std::vector<int32_t> Counts() {
        std::lock_guard<std::mutex> guard(lock_);
        return counts_;
    }
    // The left channel of the last `frames` frames received.
    std::vector<int16_t> LastLeft(size_t frames) {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<int16_t> left;
        const size_t all = samples_.size() / 2;
        // Starts at the first frame when fewer than asked for are there. With 30000 frames
        // received and 22050 wanted, it starts at frame 7950; the even index picks the left sample
        // of each pair.
        for (size_t i = all > frames ? all - frames : 0; i < all; ++i) left.push_back(samples_[2 * i]);
        return left;
    }

private:
    std::mutex lock_;
    std::vector<int32_t> counts_;
    std::vector<int16_t> samples_;  // interleaved stereo
};

// The frequency of a steady tone from its rising zero crossings at 44.1 kHz.
double ToneFrequency(const std::vector<int16_t>& left) {
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        // The unequal test on the two sides counts a rise once, even when a sample is exactly 0.
        if (left[i - 1] < 0 && left[i] >= 0) {
            if (first < 0) first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    // One crossing spans no period, and this also keeps the division below from dividing by zero.
    if (crossings < 2) return 0;
    // There is one period fewer than there are crossings. Half a second of 1000 Hz has about 500
    // crossings, so 499 periods of 44.1 samples span about 22006 samples, and 499 * 44100 / 22006
    // is about 1000.
    return (crossings - 1) * 44100.0 / (last - first);
}

int Peak(const std::vector<int16_t>& left) {
    int peak = 0;
    // Widened to int because the magnitude of -32768 does not fit in 16 bits.
    for (const int16_t s : left) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

bool HasSinkOf(pid_t pid) {
    // The underscore after the pid keeps process 12 from matching a sink of process 123.
    const std::string prefix = "brovix_" + std::to_string(pid) + "_";
    for (const std::string& name : audiotest::SinkNames())
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// Gives each test a linked brovix whose sound goes into records_. SetUp writes the pages and
// attaches the callback; TearDown closes the link and checks that brovix ended with 0 and left no
// sink, so each test here also checks a clean end.
class BrovixSound : public kvtest::BrovixLinked {
protected:
    void SetUp() override {
        std::ofstream(pages_ / "tone.html") << kTonePage;
        std::ofstream(pages_ / "flapping.html") << kFlappingPage;
        BrovixLinked::SetUp();
        Link().setAudioCallback(
            [](const uint8_t* bytes, int32_t count, void* user) { static_cast<Records*>(user)->Add(bytes, count); },
            &records_);
    }
    void TearDown() override {
        // Detached first: records_ belongs to this class and is destroyed before the members of
        // the base class, so the callback must not outlast the test.
        Link().setAudioCallback({}, nullptr);
        const pid_t pid = brovix_.Pid();
        Link().close();
        EXPECT_EQ(brovix_.WaitForExit(kEndBound), 0);
        EXPECT_FALSE(HasSinkOf(pid)) << "its sink outlives it";
        BrovixLinked::TearDown();
    }
    void Show(const std::string& path) {
        Link().setViewport(320, 240);
        ASSERT_TRUE(Link().setTarget(server_.Url(path)));
        Link().Update();
    }
    bool RecordsArrive(size_t more, std::chrono::milliseconds bound = kStartBound) {
        // Counts from the records already there, so a call after resume waits for new ones.
        const size_t target = records_.Count() + more;
        return kvtest::WaitUntil([&] { return records_.Count() >= target; }, bound);
    }
    // Checks that each record is non-empty, holds at most 16384 bytes and consists of whole
    // frames. A frame is two 16-bit samples, 4 bytes, so the largest record has 4096 frames, about
    // 93 ms at 44.1 kHz.
    void ExpectRecordsInBounds() {
        for (const int32_t count : records_.Counts()) {
            EXPECT_GT(count, 0);
            EXPECT_LE(count, 16384);
            EXPECT_EQ(count % 4, 0);
        }
    }

    Records records_;
};

TEST_F(BrovixSound, ItsSinkIsOnTheServerWhileItRuns) {
    EXPECT_TRUE(kvtest::WaitUntil([&] { return HasSinkOf(brovix_.Pid()); }, kStartBound, 50ms));
}

TEST_F(BrovixSound, ATonePageGivesRecordsThatCarryTheToneAt44100Hz) {
    Show("/tone.html");
    // A second of sound.
    ASSERT_TRUE(RecordsArrive(100));
    ExpectRecordsInBounds();
    // The last half second is taken, which leaves out silence from before the tone began.
    const std::vector<int16_t> left = records_.LastLeft(22050);
    EXPECT_NEAR(ToneFrequency(left), kToneHz, 10);
    // The page's gain of 0.5 puts the peak near 16384, so 8000 leaves ample room below it.
    EXPECT_GT(Peak(left), 8000) << "the tone at half its full level";
}

TEST_F(BrovixSound, NoRecordWhilePausedAndRecordsAgainAfterResume) {
    Show("/tone.html");
    ASSERT_TRUE(RecordsArrive(20));
    Link().pause();
    Link().isReady();  // the pause has been applied
    // A record already on its way when the pause came may still land.
    const size_t paused = records_.Count() + 1;
    // With 20 records at the pause, a 21st is accepted and a 22nd fails the test. The wait is
    // expected to run its full 1.5 s.
    EXPECT_FALSE(kvtest::WaitUntil([&] { return records_.Count() > paused; }, 1500ms))
        << records_.Count() - paused << " records while paused";
    Link().resume();
    EXPECT_TRUE(RecordsArrive(20)) << "after resume";
}

TEST_F(BrovixSound, APageWithoutSoundWritesNone) {
    Show("/page.html");
    // Readiness comes first, so the two silent seconds are measured on a page that is there and
    // not on one still loading.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Link().isReady(); }, kStartBound, 50ms));
    EXPECT_FALSE(kvtest::WaitUntil([&] { return records_.Count() > 0; }, 2s));
}

TEST_F(BrovixSound, SoundThatStartsAndStopsAgainAndAgainKeepsTheRecordsInBounds) {
    Show("/flapping.html");
    // The page switches its sound on or off every 150 ms, so a hundred records span many separate
    // streams.
    ASSERT_TRUE(RecordsArrive(100));
    ExpectRecordsInBounds();
    EXPECT_TRUE(Link().isReady());
}

// brovix's ends without "close": its sink goes with it, or with the next brovix's start.
class BrovixSink : public kvtest::BrovixProcess {};

TEST_F(BrovixSink, TheWatchdogsEndTakesTheSinkAway) {
    avlink::i_client link("");
    kvtest::BrovixRun brovix;
    ASSERT_TRUE(brovix.Start({std::to_string(link.connectionId())}));
    // The sink is expected before the link is opened, so it does not depend on a page or on
    // Chromium.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return HasSinkOf(brovix.Pid()); }, kStartBound, 50ms));
    ASSERT_TRUE(link.source().open());
    ASSERT_TRUE(ChromiumRuns());
    instanceLock_.Close();
    EXPECT_EQ(brovix.WaitForExit(kEndBound), 255);
    EXPECT_FALSE(HasSinkOf(brovix.Pid()));
}

TEST_F(BrovixSink, TheSinkOfAKilledBrovixGoesWhenTheNextStarts) {
    avlink::i_client link("");
    kvtest::BrovixRun killed;
    ASSERT_TRUE(killed.Start({std::to_string(link.connectionId())}));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return HasSinkOf(killed.Pid()); }, kStartBound, 50ms));
    ASSERT_TRUE(link.source().open());
    ASSERT_TRUE(ChromiumRuns());
    ASSERT_EQ(kill(-killed.Pid(), SIGKILL), 0);
    // A death by signal gives an empty result. The call also reaps the process, so its pid no
    // longer stands for a zombie when the next brovix looks for stale sinks.
    EXPECT_FALSE(killed.WaitForExit(kEndBound)) << "a killed brovix has no exit code";
    ASSERT_TRUE(HasSinkOf(killed.Pid())) << "a kill leaves the sink behind";
    ASSERT_TRUE(NoChromiumLeft());
    kvtest::BrovixRun next;
    // No link exists for id 9, but brovix keeps looking for one long enough for its sink to be
    // seen; the destructor then ends it.
    ASSERT_TRUE(next.Start({"9"}));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return HasSinkOf(next.Pid()); }, kStartBound, 50ms));
    // Checked without waiting: the old sink has to be gone by the time the new one is seen.
    EXPECT_FALSE(HasSinkOf(killed.Pid()));
}

// The records of one link, both kinds.
struct Counts {
    // Atomic because the callbacks count while the test polls.
    std::atomic<size_t> pictures{0};
    std::atomic<size_t> sounds{0};
};

TEST_F(BrovixSink, WithoutASoundServerThePageIsStillDrawnAndSilent) {
    const char* server = getenv("PULSE_SERVER");
    // Copied, because the setenv below may invalidate the pointer from getenv.
    const std::string saved = server ? server : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/kestrava/native", 1);
    avlink::i_client link{""};
    kvtest::BrovixRun brovix;
    const bool started = brovix.Start({std::to_string(link.connectionId())});
    // The child received its environment when it was spawned, so the old value can come back at
    // once. This happens before the assertion on started, so a failed start does not leave later
    // tests without their sound server. A variable that was not set is removed, not set to empty.
    if (server)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    ASSERT_TRUE(started);
    ASSERT_TRUE(link.source().open());
    Counts counts;
    link.source().setVideoCallback([](const uint8_t*, int32_t, void* user) { ++static_cast<Counts*>(user)->pictures; },
                                   &counts);
    link.source().setAudioCallback([](const uint8_t*, int32_t, void* user) { ++static_cast<Counts*>(user)->sounds; },
                                   &counts);
    std::ofstream(pages_ / "tone.html") << kTonePage;
    link.source().setViewport(320, 240);
    ASSERT_TRUE(link.source().setTarget(server_.Url("/tone.html")));
    link.source().Update();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return counts.pictures >= 1; }, kStartBound)) << brovix.Stderr();
    // The tone has long been playing into nothing once its page is drawn.
    EXPECT_FALSE(kvtest::WaitUntil([&] { return counts.sounds > 0; }, 1s));
    // The callbacks point at counts, a local declared after link and so destroyed before it; they
    // are taken off first.
    link.source().setVideoCallback({}, nullptr);
    link.source().setAudioCallback({}, nullptr);
    link.source().close();
    EXPECT_EQ(brovix.WaitForExit(kEndBound), 0);
    const std::string said = brovix.Stderr();
    const std::string line = "brovix: the page stays silent";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    // Searching from one past the first match finds a repetition. If there was no match, npos + 1
    // wraps to 0 and the search again finds nothing, so the check above alone fails.
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said more than once: " << said;
}

TEST(PageSinkNames, OnlySinksOfBrovixProcessesThatNoLongerRunAreStale) {
    struct Case {
        std::string name;
        bool stale;
    };
    const Case cases[] = {
        {brovix::PageSinkName(getpid(), 3), true},  // a test program, not brovix
        {brovix::PageSinkName(999'999'999, 3), true},
        {"brovix_", false},
        {"brovix_12x_3", false},
        {"brovix_42", false},
        {"brovix_-5_3", false},
    };
    // A well-formed name is stale when its pid is not a running brovix: this test's own pid is
    // another program, and 999999999 lies above the largest pid Linux gives out. Names that do not
    // parse as a pid and a second number are not called stale, so foreign sinks are left alone.
    for (const Case& c : cases) EXPECT_EQ(brovix::IsStalePageSink(c.name), c.stale) << c.name;
}

}  // namespace
