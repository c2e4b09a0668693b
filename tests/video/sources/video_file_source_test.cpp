/*
 * Plays media files through a real video file source and checks what comes out at both ends: a
 * layer that counts and passes on pictures, and a sound callback that logs each block. The
 * fixture's play() attaches the sink, sets the path and starts the source. Delivery then runs on
 * the source's own threads, so the tests poll counters with WaitUntil instead of expecting results
 * straight after a call. The counters are not reset within a test, so a test that plays or
 * measures more than once compares against a value taken beforehand.
 */
#include "video/sources/video_file_source.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/kv_except.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/wait_for.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/layer.h"

using kvtest::MediaFile;
using kvtest::MediaFilePath;
using kvtest::WaitUntil;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// A real layer that also counts what reaches it.
class WatchedLayer : public vcapture::CMMFLayer {
public:
    WatchedLayer() : CMMFLayer(nullptr) {}
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        {
            // Size and format are written by the delivering thread and read by the test thread.
            // The lock is released before the base class runs, so the layer's own work never
            // happens under it.
            std::lock_guard lock(lock_);
            lastSize_ = {width, height};
            lastFormat_ = format;
        }
        // Counted after size and format are stored: a test that has seen pictures() rise can read
        // lastSize() and lastFormat() at once. The base class may still be handling the picture at
        // that moment.
        pictures_.fetch_add(1);
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    int pictures() const { return pictures_.load(); }
    vcapture::LayerSize lastSize() const {
        std::lock_guard lock(lock_);
        return lastSize_;
    }
    int32_t lastFormat() const {
        std::lock_guard lock(lock_);
        return lastFormat_;
    }

private:
    std::atomic<int> pictures_{0};
    mutable std::mutex lock_;
    vcapture::LayerSize lastSize_;
    int32_t lastFormat_ = 0;
};

// What the sound sink received.
struct SoundLog {
    std::atomic<int64_t> bytes{0};
    // In bytes, not samples.
    std::atomic<uint32_t> largestBlock{0};
    // -1 means no block has arrived yet. A wait for a low position must therefore first wait for a
    // high one, or it passes before any sound.
    std::atomic<int64_t> lastPositionMs{-1};
    std::atomic<int32_t> wrongTrack{0};

    // The sink is a plain function with a user pointer, so this is static and finds its log
    // through user, which play() sets to the fixture's sound member.
    static void Receive(const void* packet, void* user) {
        const auto& block = *static_cast<const vcapture::SinkBlock*>(packet);
        auto& log = *static_cast<SoundLog*>(user);
        log.bytes.fetch_add(block.bytes);
        // Load and store are two separate steps, so the maximum is exact only while blocks arrive
        // one at a time.
        if (block.bytes > log.largestBlock.load()) log.largestBlock.store(block.bytes);
        log.lastPositionMs.store(block.positionMs);
        // Counts blocks that carry another track number than the one given to setSink, or any
        // flag. A clean run leaves it at 0.
        if (block.track != kTrack || block.flags != 0) log.wrongTrack.fetch_add(1);
    }
    static constexpr int32_t kTrack = 7;
};

// The source is declared last and so destroyed first, while the layer, the sound log and the boxes
// it reports to still exist.
struct VideoFileFixture : ::testing::Test {
    platform::ui::ScriptedMessageBox boxes;
    WatchedLayer layer;
    SoundLog sound;
    std::unique_ptr<vcapture::CVideoFileSource> source = std::make_unique<vcapture::CVideoFileSource>(layer);

    void play(MediaFile file) {
        const std::string path = MediaFilePath(file);
        // A fatal assertion in a helper returns from the helper only; the calling test continues,
        // with nothing started.
        ASSERT_FALSE(path.empty());
        // 44100 Hz, 2 channels, 16 bits, at most 1024 frames in a block. One frame is 2 * 2 = 4
        // bytes, so a full block is 4096 bytes.
        const vcapture::SinkFormat format{44100, 2, 16, 1024};
        source->setSink(&SoundLog::Receive, &format, SoundLog::kTrack, &sound);
        source->setPath(path.c_str());
        source->start();
    }
    // Waits without calling stop(), so true means the source ended on its own within the bound.
    bool endsByItself(std::chrono::milliseconds bound = 10s) {
        return WaitUntil([&] { return !source->isRunning(); }, bound);
    }
    // Pictures and sound bytes that arrive within the span.
    std::pair<int, int64_t> arrivalsOver(std::chrono::milliseconds span) {
        // Both counters are read before and after the sleep, and the differences returned, so
        // earlier deliveries do not matter.
        const int pictures = layer.pictures();
        const int64_t bytes = sound.bytes.load();
        std::this_thread::sleep_for(span);
        return {layer.pictures() - pictures, sound.bytes.load() - bytes};
    }
};

TEST_F(VideoFileFixture, PlaysPicturesAndSoundInRealTime) {
    play(MediaFile::kLongPattern);
    // Measuring starts only once both streams flow, which keeps opening and decoder start-up out
    // of the rates below.
    ASSERT_TRUE(WaitUntil([&] { return sound.bytes.load() > 0 && layer.pictures() > 0; }));
    EXPECT_DOUBLE_EQ(source->getFrameRate(), 25.0);
    EXPECT_NEAR(source->getLength(), 10000, 50);
    EXPECT_EQ(source->getSize()->width, 320);
    EXPECT_EQ(source->getSize()->height, 240);
    EXPECT_EQ(layer.lastFormat(), vcapture::kPixelBgra32);
    EXPECT_EQ(layer.lastSize(), (vcapture::LayerSize{320, 240}));

    const auto [pictures, bytes] = arrivalsOver(4s);
    const double bytesPerSecond = 44100.0 * 2 * 2;
    // 44100 * 2 * 2 = 176400 bytes a second; 4 % allows about 7056 either way.
    EXPECT_NEAR(double(bytes) / 4.0, bytesPerSecond, bytesPerSecond * 0.04);
    // 25 pictures a second give 100 in 4 s; the tolerance accepts 90 to 110.
    EXPECT_NEAR(pictures / 4.0, 25.0, 2.5);
    EXPECT_LE(sound.largestBlock.load(), 1024u * 4);
    EXPECT_EQ(sound.wrongTrack.load(), 0);
    EXPECT_GT(source->getPosition(), 3000);
    EXPECT_TRUE(source->isRunning());
    EXPECT_TRUE(boxes.Boxes().empty());

    // The "finished" lines are looked up right after stop() without a wait, so stop() must not
    // return before both decoder threads have logged their end.
    source->stop();
    const std::string path = MediaFilePath(MediaFile::kLongPattern);
    const std::string log = kvtest::LogText();
    for (const char* line : {"Video decoder thread started [%s]", "Audio decoder thread started [%s]",
                             "Video decoder thread finished [%s]", "Audio decoder thread finished [%s]"}) {
        std::string expected = line;
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    }
}

TEST_F(VideoFileFixture, KnowsTheFileOnceItIsOpen) {
    // Before any file is open the source answers with defaults: 1280x720, seekable, looping.
    EXPECT_EQ(source->getSize()->width, 1280);
    EXPECT_EQ(source->getSize()->height, 720);
    EXPECT_TRUE(source->isSeekable());
    EXPECT_TRUE(source->getLoop());
    play(MediaFile::kPatternWithSine);
    // A length above 0 is the sign that the file has been opened; frame rate and length are read
    // only after it.
    ASSERT_TRUE(WaitUntil([&] { return source->getLength() > 0; }));
    EXPECT_DOUBLE_EQ(source->getFrameRate(), 25.0);
    EXPECT_NEAR(source->getLength(), 5000, 50);
    // Deliberately too small for the path: 7 characters and the terminating zero fit, so getUrl
    // must cut the text and still terminate it.
    char url[8];
    source->getUrl(url, sizeof url);
    EXPECT_EQ(std::string(url), MediaFilePath(MediaFile::kPatternWithSine).substr(0, 7));
}

TEST_F(VideoFileFixture, FilesThatCannotPlayEndWithABox) {
    struct Case {
        MediaFile file;
        std::string text;
    };
    const Case cases[] = {
        {MediaFile::kSoundOnly, "No decoder found for video stream"},
        {MediaFile::kUnknownCodec, "No decoder found for video stream"},
        {MediaFile::kTruncated, "Could not open file '" + MediaFilePath(MediaFile::kTruncated) + "'"},
        {MediaFile::kNotMedia, "Could not open file '" + MediaFilePath(MediaFile::kNotMedia) + "'"},
    };
    // Boxes pile up over the cases, so each case must add exactly one to this count.
    size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        play(c.file);
        ASSERT_TRUE(endsByItself());
        // Read without a wait: the box has to be requested before the source reports that it is no
        // longer running.
        const auto list = boxes.Boxes();
        ASSERT_EQ(list.size(), shown + 1);
        EXPECT_EQ(list.back().text, c.text);
        EXPECT_EQ(list.back().caption, "Kestrava");
        EXPECT_EQ(list.back().type, platform::ui::MB_ICONWARNING);
        EXPECT_TRUE(list.back().async);
        ++shown;
    }
    EXPECT_EQ(layer.pictures(), 0);
}

TEST_F(VideoFileFixture, AMissingFileIsRefusedAtStart) {
    for (const char* path : {"", "/no/such/folder/film.mp4"}) {
        SCOPED_TRACE(path);
        source->setPath(path);
        try {
            // The missing file is reported by start(), not by setPath(), and as an exception
            // instead of a box. The same source is then tried with the next path.
            source->start();
            ADD_FAILURE() << "no exception";
        } catch (const CKVExcept& e) {
            EXPECT_EQ(std::string(e.Message()), std::string("File not found \"") + path + "\"");
        }
        EXPECT_FALSE(source->isRunning());
    }
}

TEST_F(VideoFileFixture, AStreamWithoutDurationHasNoLengthAndDoesNotLoop) {
    play(MediaFile::kRawH264);
    ASSERT_TRUE(WaitUntil([&] { return layer.pictures() > 0; }));
    EXPECT_EQ(source->getLength(), 0);
    // Looping is on by default, yet a stream of unknown length reports it as off, and the source
    // ends by itself below without setLoop(false).
    EXPECT_FALSE(source->getLoop());
    EXPECT_DOUBLE_EQ(source->getFrameRate(), 25.0);
    EXPECT_EQ(source->getPosition(), 0) << "no sound, no position";
    EXPECT_TRUE(endsByItself());
    // Never the last of the 75, which waits for a successor that never comes. How many of the
    // others reach the layer before the end stops the sender depends on the machine's load: a
    // loaded machine has ended with 73.
    EXPECT_LE(layer.pictures(), 74);
    EXPECT_GE(layer.pictures(), 70);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VideoFileFixture, LoopingRestartsAtZeroAndEndsOtherwise) {
    play(MediaFile::kShortClip);
    // Reaching 800 ms first makes the next wait meaningful: only a restart can then bring the
    // position below 300.
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 800; }));
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() < 300; }, 5s)) << "no restart at 0";
    const int picturesAtRestart = layer.pictures();
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 500; }, 5s));
    EXPECT_GT(layer.pictures(), picturesAtRestart);
    EXPECT_TRUE(source->isRunning());

    // Changed while playing: the current pass runs to its end and no further one starts.
    source->setLoop(false);
    EXPECT_TRUE(endsByItself());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VideoFileFixture, SeekingToZeroKeepsTheDecodersAndFurtherFlushesThem) {
    std::mutex lock;
    std::vector<int> flushed;
    // The observer is called while the source plays and the test thread reads the list, hence the
    // lock on both sides.
    source->setDecoderFlushObserver([&](int stream) {
        std::lock_guard guard(lock);
        flushed.push_back(stream);
    });
    const auto flushes = [&] {
        std::lock_guard guard(lock);
        return flushed.size();
    };
    play(MediaFile::kLongPattern);
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 1500; }));
    source->seek(0);
    ASSERT_TRUE(WaitUntil([&] { return source->getPosition() < 1000; }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 200 && sound.lastPositionMs.load() < 1000; }, 5s));
    // Going back to 0 reaches the start without a single decoder flush.
    EXPECT_EQ(flushes(), 0u);

    source->seek(5000);
    // One flush for pictures and one for sound; the seek to 0 before added none.
    ASSERT_TRUE(WaitUntil([&] { return flushes() == 2; }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 5000; }, 5s));
    const int pictures = layer.pictures();
    ASSERT_TRUE(WaitUntil([&] { return layer.pictures() > pictures + 5; }, 5s));
    // Sound has passed 5000 but is still below 8000, so playback continued from the target instead
    // of running ahead.
    EXPECT_LT(sound.lastPositionMs.load(), 8000);
}

TEST_F(VideoFileFixture, PausingHoldsEverythingAndResumingGoesOn) {
    play(MediaFile::kLongPattern);
    ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() >= 1000; }));
    // Each state that stops delivery: paused, scene inactive, layer hidden.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> holds = {
        {"paused", [&](bool on) { source->setPaused(on); }},
        {"inactive", [&](bool on) { source->setActive(!on); }},
        {"hidden", [&](bool on) { source->setVisible(!on); }},
    };
    for (const auto& [name, hold] : holds) {
        SCOPED_TRACE(name);
        hold(true);
        // The result is dropped on purpose: this only gives blocks and pictures already under way
        // time to arrive before the silent span is measured.
        arrivalsOver(200ms);  // what was on its way
        const auto [pictures, bytes] = arrivalsOver(500ms);
        EXPECT_EQ(pictures, 0);
        EXPECT_EQ(bytes, 0);
        EXPECT_TRUE(source->isRunning());
        const int64_t heldAt = sound.lastPositionMs.load();
        hold(false);
        ASSERT_TRUE(WaitUntil([&] { return sound.lastPositionMs.load() > heldAt + 200; }, 5s));
        // Held for about 700 ms, playback must go on close to where it stopped. With heldAt at
        // 1000, the position has to pass 1200 and still be below 3500.
        EXPECT_LT(sound.lastPositionMs.load(), heldAt + 2500) << "resumed from the queued packets";
        const int resumedAt = layer.pictures();
        EXPECT_TRUE(WaitUntil([&] { return layer.pictures() > resumedAt; }, 5s));
    }
}

TEST_F(VideoFileFixture, ACorruptFilePlaysWhatItCanAndEnds) {
    // Without this the source would start over at the end, as looping is the default, and
    // endsByItself() would time out.
    source->setLoop(false);
    play(MediaFile::kCorrupt);
    ASSERT_TRUE(endsByItself());
    EXPECT_GT(layer.pictures(), 10);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VideoFileFixture, ASingleFrameFileShowsNothing) {
    source->setLoop(false);
    play(MediaFile::kSingleFrame);
    ASSERT_TRUE(endsByItself());
    // A picture is sent only once its successor is known, so a lone one never reaches the layer.
    EXPECT_EQ(layer.pictures(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VideoFileFixture, TenBitPicturesAndAnyNamePlay) {
    for (MediaFile file : {MediaFile::kTenBit, MediaFile::kUnicodeName, MediaFile::kNoSound}) {
        SCOPED_TRACE(MediaFilePath(file));
        // One layer and one source serve all three files, so only pictures beyond this count
        // belong to the current one.
        const int before = layer.pictures();
        play(file);
        ASSERT_TRUE(WaitUntil([&] { return layer.pictures() > before + 10; }));
        EXPECT_EQ(layer.lastSize(), (vcapture::LayerSize{320, 240}));
        EXPECT_EQ(layer.lastFormat(), vcapture::kPixelBgra32);
        source->stop();
        EXPECT_FALSE(source->isRunning());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VideoFileFixture, StopAndStartAgainFromEveryState) {
    play(MediaFile::kPatternWithSine);
    ASSERT_TRUE(WaitUntil([&] { return layer.pictures() > 0; }));
    source->stop();
    // A second stop must be harmless.
    source->stop();
    EXPECT_FALSE(source->isRunning());
    source->setPaused(true);
    source->start();
    // A paused source still counts as running, though it delivers nothing.
    EXPECT_TRUE(source->isRunning());
    source->start();  // already running: nothing
    source->stop();
    source->setPaused(false);
    const int before = layer.pictures();
    source->start();
    ASSERT_TRUE(WaitUntil([&] { return layer.pictures() > before; }));
    // Destroyed while it plays.
    source.reset();
}

}  // namespace
