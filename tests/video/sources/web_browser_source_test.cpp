// The web-page source against the real link, with tests/tools/fake_brovix as its renderer.
#include "video/sources/web_browser_source.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/kv_except.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/gif_writer.h"
#include "tests/tools/wait_for.h"
#include "tests/video/sources/recording_mixer.h"
#include "tests/video/sources/avlink/link_fixture.h"
#include "video/compositor/effects/video_effect.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/source_kinds.h"

using kvtest::RecordingMixer;
using kvtest::WaitUntil;
using avlinktest::ElapsedMs;
using avlinktest::ProcessEnded;
using vcapture::CWebBrowserSource;
namespace fs = std::filesystem;

namespace {

// Small, and different from the source's default 1280x720, so a picture of the default size can be
// told from one of the viewport's.
constexpr int32_t kWidth = 64, kHeight = 48;
// Four bytes a pixel: 64 * 48 * 4 = 12288.
constexpr int32_t kPageBytes = kWidth * kHeight * 4;
// Must differ from kWidth, since the layer below tells loading pictures from page pictures by
// width alone.
constexpr int kGifSide = 16;
// The query has a value, so a test can check that the log masks it.
const char* const kUrl = "http://127.0.0.1:8080/page?a=1";

// A real layer that also counts the pictures reaching it: page pictures have the viewport's
// size, loading pictures the GIF's.
class WatchedLayer : public vcapture::CMMFLayer {
public:
    WatchedLayer() : CMMFLayer(nullptr) {}
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        (width == kGifSide ? loading_ : page_).fetch_add(1);
        // The real layer still handles the picture; the count has already gone up by then.
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    int pagePictures() const { return page_.load(); }
    int loadingPictures() const { return loading_.load(); }

private:
    // Atomic because pictures arrive on other threads than the one that reads the counts.
    std::atomic<int> page_{0}, loading_{0};
};

// The search goes on one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Two lower-case digits for each byte, high half first, in memory order. A little-endian 32-bit 64
// becomes "40000000".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Read as unsigned char: a negative char would give a negative index into the digits.
    for (unsigned char b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

// Runs each test's sources against the fake renderer, with a data folder of its own below the link
// fixture's folder, so that a user's real loading.gif plays no part. Tests make a layer, then a
// source with Source(), and read what the renderer received from the record it writes.
class WebSourceFixture : public avlinktest::LinkFixture {
protected:
    void SetUp() override {
        // The base comes first, because folder_ is used right below.
        LinkFixture::SetUp();
        // Copied into a string at once, as the setenv that follows may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        fs::create_directories(folder_ / "data" / "Kestrava");
    }
    void TearDown() override {
        // Sources go first, which ends what they run while the link folder, the layers and the
        // mixer are still there.
        sources_.clear();
        // An empty saved value stands for a variable that was not set.
        oldDataHome_.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
        LinkFixture::TearDown();
    }

    // The data folder's "loading.gif": square frames of kGifSide with these delays.
    void LoadingGif(const std::vector<int>& delaysCs) {
        std::vector<kvtest::GifFramePlan> frames;
        // Delays are in hundredths of a second, so 5 shows a frame for 50 ms and 500 for 5 s. The
        // last value runs 1, 2, 3, 1 and so on, which makes neighbouring frames differ.
        for (int delay : delaysCs) frames.push_back({0, 0, kGifSide, kGifSide, delay, 1 + int(frames.size()) % 3});
        ASSERT_TRUE(kvtest::WriteGif((folder_ / "data" / "Kestrava" / "loading.gif").string(), kGifSide, kGifSide, frames));
    }

    CWebBrowserSource& Source(WatchedLayer& layer, const char* url = kUrl) {
        // The vector owns the source through a pointer, so the returned reference survives further
        // calls, until sources_ is cleared. The source is set up but not started.
        sources_.push_back(std::make_unique<CWebBrowserSource>(layer, Fake()));
        CWebBrowserSource& source = *sources_.back();
        source.setPath(url);
        source.setViewport(kWidth, kHeight);
        source.setMixer(&mixer_);
        return source;
    }

    // The names of the commands the renderer received, in order, and each one's payload (hex).
    std::vector<std::string> Commands(bool withPayload = false) const {
        std::vector<std::string> names;
        for (const std::string& line : Lines("command ")) {
            // Skips the 8 characters of "command ".
            std::istringstream words(line.substr(8));
            std::string name, hex;
            words >> name >> hex;
            // At most 80 hex digits, that is 40 bytes, are kept of a payload. A command without
            // one keeps the trailing space, which is why expected lists contain "Update ".
            names.push_back(withPayload ? name + " " + hex.substr(std::min<size_t>(hex.size(), 80)) : name);
        }
        return names;
    }
    // run counts renderer starts in the current record from 0; -1 says that there was no such
    // start yet.
    pid_t PeerPid(size_t run) const {
        const std::vector<std::string> pids = Lines("pid ");
        return pids.size() > run ? std::stoi(pids[run].substr(4)) : -1;
    }
    // The first four bytes of a link file and what follows them, as the peer left them.
    std::string LinkFileBytes(const std::string& name, size_t count) const {
        std::ifstream in(LinkFile(name), std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), std::streamsize(count));
        // A missing or short file gives fewer bytes than asked for instead of padding.
        return bytes.substr(0, size_t(in.gcount()));
    }
    static uint32_t Word(const std::string& bytes) {
        uint32_t value = 0;
        // Fewer than four bytes count as 0, so a link file that does not exist yet reads like a
        // cleared word.
        if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
        return value;
    }
    // The peer has written its picture and sound of one Update and the link's readers took both.
    bool MediaTaken(int32_t id) const {
        const std::string n = std::to_string(id);
        // The size words prove that picture (12288 bytes) and sound (4096) were written; the event
        // words back at 0 prove that both were taken. The events alone would not do, as they also
        // read 0 before anything is written.
        return Word(LinkFileBytes("VORNQ_FileMappingObject_VIDEO" + n, 4)) == uint32_t(kPageBytes) &&
               Word(LinkFileBytes("VORNQ_FileMappingObject_AUDIO" + n, 4)) == 4096 &&
               Word(LinkFileBytes("VORNQ_Event_VIDEO" + n, 4)) == 0 && Word(LinkFileBytes("VORNQ_Event_AUDIO" + n, 4)) == 0;
    }

    // Layers outlive the sources that show through them.
    WatchedLayer& Layer() { return *layers_.emplace_back(std::make_unique<WatchedLayer>()); }

    // Mixer and layers are declared before the sources and so destroyed after them, even without
    // TearDown's clear().
    RecordingMixer mixer_;
    std::vector<std::unique_ptr<WatchedLayer>> layers_;
    std::vector<std::unique_ptr<CWebBrowserSource>> sources_;

private:
    std::string oldDataHome_;
};

}  // namespace

TEST_F(WebSourceFixture, AnEmptyUrlStartsNothingAndStartingTwiceRunsOneRenderer) {
    WatchedLayer& layer = Layer();
    CWebBrowserSource& source = Source(layer, "");
    source.start();
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.isLoading());
    // No "args" line means that no renderer process was started at all.
    EXPECT_TRUE(Lines("args ").empty());

    source.setPath(kUrl);
    source.start();
    source.start();
    EXPECT_TRUE(source.isRunning());
    ASSERT_TRUE(WaitForLines("command Update", 1));
    // One line in spite of two calls to start(), and it carries the connection number the source
    // reports.
    EXPECT_EQ(Lines("args "), std::vector<std::string>{"args " + std::to_string(source.connectionId())});
    // The viewport, BGRA pictures, the URL, then the page is made.
    const std::vector<std::string> expected{"setViewport 4000000030000000", "setImageFormat 01000000",
                                            "setTarget " + Hex(kUrl), "Update "};
    // Numbers travel as little-endian 32-bit words: 64 is 40000000 and 48 is 30000000 in the first
    // payload.
    EXPECT_EQ(Commands(true), expected);
}

TEST_F(WebSourceFixture, EachSourcePushesItsSoundUnderItsOwnTrackWithTheWebPageTag) {
    Script("frames=1");
    WatchedLayer& first = Layer();
    WatchedLayer& second = Layer();
    CWebBrowserSource& one = Source(first);
    CWebBrowserSource& two = Source(second);
    one.setName("Page one");
    two.setName("Page two");
    EXPECT_EQ(one.webSourceNumber(), 1);
    EXPECT_EQ(two.webSourceNumber(), 2);
    one.start();
    // The second source starts only after the first one's sound has arrived, which fixes the order
    // of the two pushes checked below.
    ASSERT_TRUE(WaitUntil([&] { return mixer_.pushes().size() == 1; }));
    two.start();
    ASSERT_TRUE(WaitUntil([&] { return mixer_.pushes().size() == 2; }));
    const std::vector<RecordingMixer::Push> pushes = mixer_.pushes();
    for (size_t i = 0; i < 2; ++i) {
        // The track is 4096 plus the web source number: 4097 for the first, 4098 for the second.
        EXPECT_EQ(pushes[i].track, int32_t(4097 + i));
        EXPECT_EQ(pushes[i].bytes, 4096u);
        EXPECT_EQ(pushes[i].kind, 5);
        EXPECT_EQ(pushes[i].name, i == 0 ? "Page one" : "Page two");
        EXPECT_FALSE(pushes[i].invert);
    }
}

TEST_F(WebSourceFixture, PicturesOfTheSourceSizeAreShownAndOthersRefusedWithTheLogLine) {
    struct Case {
        const char* script;
        bool shown;
    };
    // The viewport is 64x48. One row less, one column more and the default size are all refused:
    // the match must be exact.
    for (const Case& c : {Case{"frames=2 paced", true}, Case{"frames=2 paced size=64,47", false},
                          Case{"frames=2 paced size=1280,720", false}, Case{"frames=2 paced size=65,48", false}}) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        // The log keeps growing over the cases, so only lines beyond this count belong to the
        // current one.
        const int refusalsBefore = Occurrences(kvtest::LogText(), "ERROR: WebBrowser callback is wrong.");
        WatchedLayer& layer = Layer();
        CWebBrowserSource& source = Source(layer);
        source.start();
        if (c.shown) {
            EXPECT_TRUE(WaitUntil([&] { return layer.pagePictures() == 2; }));
        } else {
            // Both pictures must be refused, each with its own line. Waiting for the second line
            // also makes the zero below meaningful, since by then both have been dealt with.
            EXPECT_TRUE(WaitUntil([&] {
                return Occurrences(kvtest::LogText(), "ERROR: WebBrowser callback is wrong.") == refusalsBefore + 2;
            }));
            EXPECT_EQ(layer.pagePictures(), 0);
        }
        source.stop();
        // Ends this case's source before the next script is used; its layer stays in layers_.
        sources_.clear();
    }
}

TEST_F(WebSourceFixture, AThumbnailExistsOnlyOnceThePageReportsReady) {
    struct Case {
        const char* script;
        int pictures;
        int thumbnailByte;  // -1: no thumbnail
    };
    // The third value is the byte every thumbnail pixel must have. With "ready=0,1" the page is
    // ready only at its second picture, so the thumbnail shows 2 and not 1.
    for (const Case& c : {Case{"frames=2 paced ready=0", 2, -1}, Case{"frames=2 paced ready=0,1", 2, 2},
                          Case{"frames=1 ready=1", 1, 1}}) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        WatchedLayer& layer = Layer();
        CWebBrowserSource& source = Source(layer);
        // Three bytes a pixel, 32 * 24 * 3 = 2304. The filler 0xEE matches no expected byte, so a
        // buffer that was never written fails the comparison.
        std::vector<uint8_t> thumbnail(32 * 24 * 3, 0xEE);
        EXPECT_FALSE(source.getThumbnail(32, 24, thumbnail.data()));
        source.start();
        ASSERT_TRUE(WaitUntil([&] { return layer.pagePictures() == c.pictures; }));
        // Asked as soon as the last picture is counted, with no extra wait, so the thumbnail must
        // be obtainable by then.
        EXPECT_EQ(source.getThumbnail(32, 24, thumbnail.data()), c.thumbnailByte >= 0);
        if (c.thumbnailByte >= 0) {
            EXPECT_EQ(thumbnail, std::vector<uint8_t>(thumbnail.size(), uint8_t(c.thumbnailByte)));
        }
        // Zero, negative and oversized dimensions and a null buffer are refused even when a
        // thumbnail exists.
        EXPECT_FALSE(source.getThumbnail(0, 24, thumbnail.data()));
        EXPECT_FALSE(source.getThumbnail(32, -1, thumbnail.data()));
        EXPECT_FALSE(source.getThumbnail(16385, 1, thumbnail.data()));  // the buffer is never reached
        EXPECT_FALSE(source.getThumbnail(32, 24, nullptr));
        source.stop();
        sources_.clear();
    }
}

TEST_F(WebSourceFixture, PauseResumeAndSceneActivationReachTheRenderer) {
    WatchedLayer& layer = Layer();
    CWebBrowserSource& source = Source(layer);
    source.setPaused(false);  // not running and unchanged: nothing to send
    source.start();
    ASSERT_TRUE(WaitForLines("command Update", 1));
    source.setPaused(true);
    source.setPaused(true);  // unchanged: sent once
    source.setPaused(false);
    source.setActive(false);
    source.setActive(true);
    // Four commands from the start plus four from the calls above; the repeated setPaused(true)
    // would make it nine.
    ASSERT_TRUE(WaitForLines("command ", 8));
    const std::vector<std::string> commands = Commands();
    // Skips the four start-up commands: setViewport, setImageFormat, setTarget and Update. Leaving
    // and entering the scene reaches the renderer as the same pause and resume.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 4, commands.end()),
              (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
}

TEST_F(WebSourceFixture, APausedHiddenOrInactiveSourceShowsNoPictureAndPushesNoSound) {
    enum class Off { None, Paused, Inactive, Invisible };
    for (const Off off : {Off::None, Off::Paused, Off::Inactive, Off::Invisible}) {
        SCOPED_TRACE(int(off));
        Script("frames=2 paced");
        WatchedLayer& layer = Layer();
        CWebBrowserSource& source = Source(layer);
        // The state is set before start, so not even the first picture may slip through.
        if (off == Off::Paused) source.setPaused(true);
        if (off == Off::Inactive) source.setActive(false);
        if (off == Off::Invisible) source.setVisible(false);
        // The mixer is shared by all four rounds, so pushes are compared with the count before
        // this one.
        const size_t pushesBefore = mixer_.pushes().size();
        source.start();
        // Taken now because connectionId() is 0 after stop, and MediaTaken needs the number to
        // find the link files.
        const int32_t id = source.connectionId();
        // The round with nothing switched off proves that this script does deliver two pictures
        // and one sound block; without it the zeros below could mean a silent renderer.
        if (off == Off::None) {
            EXPECT_TRUE(WaitUntil([&] { return layer.pagePictures() == 2 && mixer_.pushes().size() == pushesBefore + 1; }));
        } else {
            // Nothing shown counts as proof only once the link has really taken the picture and
            // the sound.
            EXPECT_TRUE(WaitUntil([&] { return MediaTaken(id); }));
            source.stop();  // waits for a delivery in progress
            EXPECT_EQ(layer.pagePictures(), 0);
            EXPECT_EQ(mixer_.pushes().size(), pushesBefore);
        }
        source.stop();
        sources_.clear();
    }
}

TEST_F(WebSourceFixture, ViewportScrollAndRectangleReachARunningRendererAndCarelessSizesAreRefused) {
    WatchedLayer& layer = Layer();
    CWebBrowserSource& source = Source(layer);
    source.setScrollPosition(0, 12);  // not running: nowhere to send it
    // Started at 7 so that the zeros checked below must have been written by the call.
    int32_t x = 7, y = 7;
    source.getScrollPosition(x, y);
    // The position set before start was dropped, not kept for later.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    source.start();
    ASSERT_TRUE(WaitForLines("command Update", 1));
    // Zero and negative sizes, one just past 2048 wide, and one whose byte count, INT32_MAX * 2 *
    // 4, does not fit in 32 bits. Each must leave the viewport as it was.
    for (const auto& [width, height] : {std::pair{0, 10}, {10, 0}, {-1, -1}, {2049, 1152}, {INT32_MAX, 2}})
        source.setViewport(width, height);
    EXPECT_EQ(source.getSize()->width, kWidth);
    EXPECT_EQ(source.getSize()->height, kHeight);
    source.setViewport(32, 24);
    source.setScrollPosition(0, 12);
    source.setRect(1, 2, 3, 4);
    // Four start-up commands and two more: the five refused sizes sent nothing.
    ASSERT_TRUE(WaitForLines("command ", 6));
    const std::vector<std::string> commands = Commands(true);
    // 32 and 24 are 20 and 18 in hex. The scroll command carries the second argument first: 12
    // (0c), then 0. The list has no entry for setRect, whose values are only read back below.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 4, commands.end()),
              (std::vector<std::string>{"setViewport 2000000018000000", "setScrollPosition 0c00000000000000"}));
    int32_t rect[4] = {};
    source.getRect(rect[0], rect[1], rect[2], rect[3]);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(WebSourceFixture, APageThatNeverPaintsKeepsTheAnimationAndStopEndsItAndTheRendererAtOnce) {
    // The last frame shows for 5 s: stop must not wait for it.
    LoadingGif({5, 5, 500});
    for (const bool peerDied : {false, true}) {
        SCOPED_TRACE(peerDied ? "renderer killed first" : "renderer running");
        WatchedLayer& layer = Layer();
        CWebBrowserSource& source = Source(layer);
        source.start();
        // The third frame is up after about 100 ms and would stay for 5 s, so stop() is called in
        // the middle of the long wait.
        ASSERT_TRUE(WaitUntil([&] { return layer.loadingPictures() == 3; }));
        EXPECT_TRUE(source.isLoading());
        // The record keeps the lines of both rounds, so the second round's renderer is at index 1.
        const pid_t pid = PeerPid(peerDied ? 1 : 0);
        ASSERT_GT(pid, 0);
        if (peerDied) {
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
            // Waits for the process to be gone, so that stop() really meets a dead renderer.
            ASSERT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }));
        }
        const char* const overrun = "Thread \"WebLoading\" did not end";
        const int overrunsBefore = Occurrences(kvtest::LogText(), overrun);
        const auto before = std::chrono::steady_clock::now();
        source.stop();
        // Far below the 5 s the animation waits, and below the loading thread's 2 s join bound.
        EXPECT_LT(ElapsedMs(before), 1000);
        // A loading thread that outlived its join bound would have added this line.
        EXPECT_EQ(Occurrences(kvtest::LogText(), overrun), overrunsBefore);
        EXPECT_FALSE(source.isLoading());
        EXPECT_FALSE(source.isRunning());
        // Checked without a wait: the renderer has to be gone by the time stop() returns.
        EXPECT_TRUE(ProcessEnded(pid));
        // No further loading frame was sent while stopping.
        EXPECT_EQ(layer.loadingPictures(), 3);
        EXPECT_EQ(layer.pagePictures(), 0);
        sources_.clear();
    }
}

// start never waits for the renderer (it may run under the canvas lock): a renderer that never
// opens its end, or ends at once, is noticed later; the layer keeps the loading animation, the
// log says why once, and the source can be started again.
TEST_F(WebSourceFixture, ARendererThatNeverOpensItsEndOrEndsIsNoticedWithoutStallingStartAndSaidOnce) {
    LoadingGif({5, 5});
    // The time allowed to notice differs. A renderer that never opens its end is only found out by
    // waiting, so it gets 20 s and one attempt; one that exits is seen quickly, which leaves room
    // for three attempts to check that the reason is logged once.
    const struct {
        const char* script;
        const char* why;
        std::chrono::milliseconds noticed;
        int attempts;  // the same failure again is not logged again
    } cases[] = {
        {"never", "its page renderer did not open its end of the link", std::chrono::seconds(20), 1},
        {"exit=3", "its page renderer ended (exit code 3: its Chromium could not be started); Chromium is run from",
         std::chrono::seconds(3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        WatchedLayer& layer = Layer();
        CWebBrowserSource& source = Source(layer);
        // Log text before this point belongs to earlier cases and is left out of the counts.
        const size_t logFrom = kvtest::LogText().size();
        for (int attempt = 1; attempt <= c.attempts; ++attempt) {
            const auto before = std::chrono::steady_clock::now();
            source.start();
            // Bounds start() itself; the failure is awaited separately on the next line.
            EXPECT_LT(ElapsedMs(before), 1000) << "attempt " << attempt;
            EXPECT_TRUE(WaitUntil([&] { return !source.isRunning(); }, c.noticed)) << "attempt " << attempt;
            EXPECT_FALSE(source.isConnected());
            EXPECT_TRUE(source.isLoading()) << "the layer keeps the loading picture";
            // The record is removed after each case, so attempt 1 finds its process at index 0.
            const pid_t pid = PeerPid(size_t(attempt - 1));
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }));
        }
        EXPECT_GT(layer.loadingPictures(), 0);
        // Exactly one line after all attempts, three of them for "exit=3".
        EXPECT_EQ(kvtest::LogCount(c.why, logFrom), 1) << kvtest::LogText().substr(logFrom);
        // The page address is logged with the query value hidden: a=1 appears as a=****.
        EXPECT_EQ(kvtest::LogCount("Web page http://127.0.0.1:8080/page?a=****: ", logFrom), 1);

        // The same source object must recover from its failures once the renderer behaves.
        Script("");
        source.start();
        EXPECT_TRUE(WaitUntil([&] { return source.isConnected(); }));
        EXPECT_TRUE(WaitForLines("command Update", 1));
        // Each start ran one renderer: 2 lines after "never", 4 after "exit=3".
        EXPECT_EQ(Lines("args ").size(), size_t(c.attempts + 1));
        source.stop();
        sources_.clear();
        // The next case counts its process and argument lines from an empty record.
        fs::remove(Record());
    }
}

TEST_F(WebSourceFixture, AStoppedSourceStartedAgainRunsANewRendererUnderANewConnectionAndItsAnimationEndsAtThePage) {
    LoadingGif({5, 5});
    WatchedLayer& layer = Layer();
    CWebBrowserSource& source = Source(layer);
    // The connection number exists before the first start; a later start, after a stop has cleared
    // it to 0, brings a new one.
    const int32_t firstId = source.connectionId();

    // First run: the page paints, reports ready, and the thumbnail is taken.
    Script("frames=2 paced ready=1");
    source.start();
    std::vector<uint8_t> thumbnail(3 * 2 * 3);
    // Two conditions, because the pictures reach the layer and the loading animation ends on
    // different paths.
    ASSERT_TRUE(WaitUntil([&] { return layer.pagePictures() == 2 && !source.isLoading(); }));
    EXPECT_TRUE(source.getThumbnail(3, 2, thumbnail.data()));
    source.stop();
    EXPECT_EQ(source.connectionId(), 0);

    // Second run: the page never paints, so the animation plays again until stop, whatever the
    // first run's pictures left behind.
    Script("frames=0");
    source.start();
    const int32_t secondId = source.connectionId();
    const int loadingBefore = layer.loadingPictures();
    // The GIF has two frames, so three more pictures can only come from an animation that repeats.
    EXPECT_TRUE(WaitUntil([&] { return layer.loadingPictures() >= loadingBefore + 3; }));
    EXPECT_TRUE(source.isLoading());
    source.stop();

    // Third run: with the thumbnail already taken, the page's first picture still ends the animation.
    Script("frames=1");
    source.start();
    const int32_t thirdId = source.connectionId();
    // The layer's count runs over all three runs: 2 + 0 + 1 = 3.
    EXPECT_TRUE(WaitUntil([&] { return layer.pagePictures() == 3 && !source.isLoading(); }));

    // Numbers only grow, so a restarted source is never mistaken for its previous connection.
    EXPECT_LT(firstId, secondId);
    EXPECT_LT(secondId, thirdId);
    EXPECT_EQ(Lines("args "), (std::vector<std::string>{"args " + std::to_string(firstId), "args " + std::to_string(secondId),
                                                        "args " + std::to_string(thirdId)}));
    const std::vector<std::string> pids = Lines("pid ");
    ASSERT_EQ(pids.size(), 3u);
    // Each run had a process of its own.
    EXPECT_NE(pids[0], pids[1]);
    EXPECT_NE(pids[1], pids[2]);
}

TEST_F(WebSourceFixture, AFlippedAndMirroredLayerLeavesThePicturesInTheLinkUnchanged) {
    Script("frames=3 pattern paced");
    WatchedLayer& layer = Layer();
    // The layer needs its size and init() before the effects are switched on, so that they work on
    // real pictures.
    layer.setNativeSize({kWidth, kHeight});
    ASSERT_TRUE(vcapture::CMMFLayer::init(&layer));
    layer.getEffects()->at(0)->setEnabled(true);  // flip
    layer.getEffects()->at(1)->setEnabled(true);  // mirror
    CWebBrowserSource& source = Source(layer);
    source.start();
    ASSERT_TRUE(WaitUntil([&] { return layer.pagePictures() == 3; }));
    std::string expected(kPageBytes, '\0');
    // The third picture's pattern: byte k is 3 + k % 251, so values stay within 3 to 253. A row is
    // 256 bytes, 5 more than the period, so each row starts shifted by 5 and a flip or mirror in
    // place would show.
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = char(3 + k % 251);
    // Read while the source still runs, since stop() would clear the connection number. The file
    // holds a 4-byte size and then the 12288 picture bytes.
    const std::string section = LinkFileBytes("VORNQ_FileMappingObject_VIDEO" + std::to_string(source.connectionId()), 4 + kPageBytes);
    EXPECT_EQ(Word(section), uint32_t(kPageBytes));
    // Compared as a plain bool, which keeps a failure from printing both 12288-byte strings.
    EXPECT_TRUE(section.substr(4) == expected) << "the layer wrote into the renderer's picture";
}

TEST_F(WebSourceFixture, TheFactoryMakesAWebPageSourceOfKind8AndNoneWhenTheLinkCannotBeMade) {
    platform::ui::ScriptedMessageBox boxes;
    // Has to come before createSource, which finds the maker of a kind in the registry.
    vcapture::RegisterSourceKinds();
    auto* context = new vcapture::CVideoContext();
    vcapture::ICaptureSource* source = context->createSource(vcapture::kKindWebPage);
    ASSERT_NE(source, nullptr);
    // The factory returns the general interface; the cast shows that the web page functions are
    // there too.
    EXPECT_NE(dynamic_cast<vcapture::IWebBrowserSource*>(source), nullptr);
    EXPECT_EQ(source->getType(), 8);
    EXPECT_EQ(source->getLayer()->getKind(), 8);
    EXPECT_EQ(source->getSize()->width, 1280);
    EXPECT_EQ(source->getSize()->height, 720);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The link's files would be open to others: no endpoint, no source, the user is told.
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    fs::create_directory(folder_ / "kestrava");
    ASSERT_EQ(::chmod((folder_ / "kestrava").c_str(), 0755), 0);
    // A failed creation must not leave a half-made source in the context's list.
    const int32_t sources = context->getSources()->size();
    try {
        context->createSource(vcapture::kKindWebPage);
        ADD_FAILURE() << "a source was made";
    } catch (const CKVExcept& e) {
        EXPECT_STREQ(e.Message(), "Error create file mapping");
    }
    EXPECT_EQ(context->getSources()->size(), sources);
    // The user is told once, with the same text the exception carries.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Error create file mapping");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ERROR");
    // The context is ended through its own call, not with delete.
    context->deleteContext();
}
