// The IP-camera source with a stand-in module (tests/video/sources/fake_trelcam) that writes down
// the source's calls and delivers what each test hands it.
#include "video/sources/ip_camera_source.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_folders.h"
#include "tests/tools/gif_writer.h"
#include "tests/tools/wait_for.h"
#include "tests/video/sources/fake_trelcam/fake_trelcam.h"
#include "tests/video/sources/recording_mixer.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"

using kvtest::WaitUntil;
using vcapture::CIpCameraSource;
namespace fs = std::filesystem;

namespace {

// Also the mark by which WatchedLayer tells loading pictures from camera pictures, so no test may
// give the camera a width of 16.
constexpr int kGifSide = 16;
constexpr size_t kFullPicture = 1280 * 720 * 3;  // 2,764,800 bytes
const char* const kUrl = "rtsp://127.0.0.1:8554/cam";

// A real layer that also counts the pictures reaching it: camera pictures are wider than the
// loading GIF.
class WatchedLayer : public vcapture::CMMFLayer {
public:
    WatchedLayer() : CMMFLayer(nullptr) {}
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        (width == kGifSide ? loading_ : camera_).fetch_add(1);
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    int cameraPictures() const { return camera_.load(); }
    int loadingPictures() const { return loading_.load(); }

private:
    // Atomic because loading pictures come from the animation's thread while camera pictures
    // arrive on the thread that delivers them, and the test reads both meanwhile.
    std::atomic<int> camera_{0}, loading_{0};
};

// Uses the steady clock, so a change of the system time during the five-second connection test
// cannot distort the result.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Holds the camera module open for the whole test and shares its script with the sources made by
// Source(). A test tells the script what to deliver and reads from it which calls the source made,
// while layer_ and mixer_ show what came through.
class IpCameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading a library that is already loaded gives the same instance, so the script found
        // here is the one behind the camera that the source opens from this path. The handle also
        // keeps the module in memory when a source lets go of it.
        module_ = ::dlopen(KV_FAKE_TRELCAM, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << ::dlerror();
        script_ = reinterpret_cast<FakeTrelcamScriptExport>(::dlsym(module_, "fakeTrelcamScript"))();
        fs::create_directories(GetUserDataFolder());
        std::vector<kvtest::GifFramePlan> frames;
        // Three frames of 2 hundredths of a second each, so the first loading picture comes
        // quickly. The file has to be in place before a source starts.
        for (int color = 1; color <= 3; ++color) frames.push_back({0, 0, kGifSide, kGifSide, 2, color});
        ASSERT_TRUE(kvtest::WriteGif(GetUserDataFolder() + "/loading.gif", kGifSide, kGifSide, frames));
    }
    void TearDown() override {
        // The sources go first, while the module's code and the script are still loaded, since
        // destroying a running source calls close and destroy on its camera. The script is then
        // reset for the next test, and only after that is the module closed.
        sources_.clear();
        script_->Reset();
        ::dlclose(module_);
    }

    CIpCameraSource& Source(const char* url = kUrl, std::vector<std::string> modulePaths = {KV_FAKE_TRELCAM}) {
        // Held by pointer, so a reference returned earlier stays valid when the vector grows, as
        // it does in the test that makes a source for each case.
        sources_.push_back(std::make_unique<CIpCameraSource>(layer_, std::move(modulePaths)));
        CIpCameraSource& source = *sources_.back();
        source.setPath(url);
        source.setMixer(&mixer_);
        return source;
    }
    static std::vector<uint8_t> Picture(size_t bytes, uint8_t value) { return std::vector<uint8_t>(bytes, value); }
    std::vector<std::string> Calls() const { return script_->Calls(); }

    void* module_ = nullptr;
    FakeTrelcamScript* script_ = nullptr;
    WatchedLayer layer_;
    kvtest::RecordingMixer mixer_;
    // Declared after layer_ and mixer_, which the sources point to, so that the sources would be
    // destroyed before them even without TearDown.
    std::vector<std::unique_ptr<CIpCameraSource>> sources_;
};

}  // namespace

TEST_F(IpCameraFixture, AnEmptyUrlStartsNothing) {
    CIpCameraSource& source = Source("");
    source.start();
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.isLoading());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(IpCameraFixture, StartHandsTheCameraItsCallbacksThenTheUrlSizeAndFormatThenOpensIt) {
    CIpCameraSource& source = Source();
    EXPECT_EQ(source.getType(), vcapture::kKindIpCamera);
    source.start();
    // The second start must change nothing: the list below holds every call once, with a single
    // open. The callbacks come before open, so a picture delivered during open already finds its
    // receiver.
    source.start();
    EXPECT_TRUE(source.isRunning());
    EXPECT_TRUE(source.isLoading());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"setVideoCallback", "setAudioCallback", std::string("setTarget ") + kUrl,
                                                 "setViewport 1280 720", "setImageFormat 0", "open"}));
    source.stop();
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(Calls().back(), "destroy");
    // The call before the last one: the camera is closed before it is destroyed.
    EXPECT_EQ(Calls().end()[-2], "close");
}

TEST_F(IpCameraFixture, WithoutAUsableModuleTheSourceStaysStoppedAndTheTestFails) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        bool giveNoCamera;
    };
    const std::vector<Case> cases = {
        {"no module", {"/nonexistent/libtrelcam.so"}, false},
        {"no getAVSource export", {"libm.so.6"}, false},
        {"getAVSource gives null", {KV_FAKE_TRELCAM}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->giveNoCamera = c.giveNoCamera;
        // Makes a camera deliver a picture as soon as it opens. If one were opened after all,
        // testConnection would succeed and the case would fail.
        script_->pictureOnOpen = true;
        CIpCameraSource& source = Source(kUrl, c.paths);
        source.start();
        EXPECT_FALSE(source.isRunning());
        EXPECT_FALSE(source.isLoading());
        EXPECT_FALSE(source.testConnection());
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(IpCameraFixture, OnlyPicturesOfTheSourceSizeAreShown) {
    CIpCameraSource& source = Source();
    source.start();
    // One byte too few, one too many, four bytes per pixel, a smaller picture and none at all. The
    // deliveries reach the source's callback, and it is the source that drops them for their
    // length.
    for (size_t bytes : {kFullPicture - 1, kFullPicture + 1, size_t(1280 * 720 * 4), size_t(640 * 360 * 3), size_t(0)})
        ASSERT_TRUE(script_->DeliverPicture(Picture(bytes, 9))) << bytes;
    EXPECT_EQ(layer_.cameraPictures(), 0);
    uint8_t thumbnail[3];
    EXPECT_FALSE(source.getThumbnail(1, 1, thumbnail));
    EXPECT_TRUE(source.isLoading());

    ASSERT_TRUE(script_->DeliverPicture(Picture(kFullPicture, 9)));
    EXPECT_EQ(layer_.cameraPictures(), 1);
    // Waits instead of checking once, because the loading animation runs on its own thread and may
    // end shortly after the picture has been shown.
    EXPECT_TRUE(WaitUntil([&] { return !source.isLoading(); }));
}

TEST_F(IpCameraFixture, BlackFirstPicturesEndTheAnimationButTheThumbnailComesFromTheFirstOtherOne) {
    CIpCameraSource& source = Source();
    // A picture of 4 x 2 is 24 bytes long, and the 2 x 1 thumbnail is 6.
    source.setSize(4, 2);
    source.start();
    // Makes sure the animation was really playing, so that its end below is brought about by the
    // black picture.
    EXPECT_TRUE(WaitUntil([&] { return layer_.loadingPictures() > 0; }));
    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 0)));
    EXPECT_TRUE(WaitUntil([&] { return !source.isLoading(); }));
    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 0)));
    uint8_t thumbnail[2 * 1 * 3] = {};
    EXPECT_FALSE(source.getThumbnail(2, 1, thumbnail));

    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 200)));
    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 50)));
    ASSERT_TRUE(source.getThumbnail(2, 1, thumbnail));
    // The thumbnail holds 200, from the first picture that is not black, and the later one of 50
    // does not replace it. All four pictures, black or not, reach the layer.
    EXPECT_EQ(std::vector<uint8_t>(thumbnail, thumbnail + 6), std::vector<uint8_t>(6, 200));
    EXPECT_EQ(layer_.cameraPictures(), 4);
}

TEST_F(IpCameraFixture, ARestartedSourcePlaysItsAnimationUntilItsFirstPictureAgain) {
    CIpCameraSource& source = Source();
    source.setSize(4, 2);
    source.start();
    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 7)));
    EXPECT_TRUE(WaitUntil([&] { return !source.isLoading(); }));
    source.stop();

    // What the source remembers about its first picture has to be forgotten here. If it were kept
    // from the first run, the animation would not play again.
    source.start();
    EXPECT_TRUE(source.isLoading());
    ASSERT_TRUE(script_->DeliverPicture(Picture(4 * 2 * 3, 8)));
    EXPECT_TRUE(WaitUntil([&] { return !source.isLoading(); }, std::chrono::seconds(3)));
}

TEST_F(IpCameraFixture, AStopBeforeTheFirstPictureLeavesNoLoadingThreadAndNoDelivery) {
    CIpCameraSource& source = Source();
    // The second run starts a source that was stopped while still loading, so a thread or flag
    // left behind by the first run would show up.
    for (int run = 0; run < 2; ++run) {
        source.start();
        EXPECT_TRUE(source.isLoading());
        source.stop();
        EXPECT_FALSE(source.isLoading());
        const int shown = layer_.loadingPictures();
        // False means that the module no longer has a callback to deliver to, unlike pictures that
        // the source receives and drops.
        EXPECT_FALSE(script_->DeliverPicture(Picture(kFullPicture, 1)));
        // Nothing reaches the layer once stop returned: the loading thread is joined.
        EXPECT_EQ(layer_.loadingPictures(), shown);
    }
    EXPECT_EQ(layer_.cameraPictures(), 0);
}

TEST_F(IpCameraFixture, SetSizeWhileRunningResizesTheCameraAndTheSizeCheck) {
    CIpCameraSource& source = Source();
    source.setSize(640, 360);
    source.start();
    // The fourth call of the start sequence, after the two callbacks and the target.
    EXPECT_EQ(Calls()[3], "setViewport 640 360");
    source.setSize(320, 180);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"setViewport 320 180", "setRect 0 0 320 180"}));
    // The old size is now refused and the new one accepted, so just one of these two pictures is
    // counted.
    ASSERT_TRUE(script_->DeliverPicture(Picture(640 * 360 * 3, 5)));
    ASSERT_TRUE(script_->DeliverPicture(Picture(320 * 180 * 3, 5)));
    EXPECT_EQ(layer_.cameraPictures(), 1);
    // A width of 0 or a negative height leaves the whole size as it was. The valid half, 180 or
    // 320, is not taken over on its own.
    for (auto [width, height] : {std::pair{0, 180}, {320, -1}}) {
        source.setSize(width, height);
        EXPECT_EQ(source.getSize()->width, 320);
        EXPECT_EQ(source.getSize()->height, 180);
    }
}

TEST_F(IpCameraFixture, PausedOrInactiveSourcesPauseTheCameraAndIgnoreItsDeliveries) {
    struct Case {
        const char* what;
        void (*leave)(CIpCameraSource&);
        void (*back)(CIpCameraSource&);
        // The call expected when the source is left, or null where the camera is not told: a
        // hidden source drops deliveries itself while the camera goes on.
        const char* sent;
    };
    const std::vector<Case> cases = {
        {"paused", [](CIpCameraSource& s) { s.setPaused(true); }, [](CIpCameraSource& s) { s.setPaused(false); }, "pause"},
        {"inactive", [](CIpCameraSource& s) { s.setActive(false); }, [](CIpCameraSource& s) { s.setActive(true); }, "pause"},
        {"hidden", [](CIpCameraSource& s) { s.setVisible(false); }, [](CIpCameraSource& s) { s.setVisible(true); }, nullptr},
    };
    CIpCameraSource& source = Source();
    // Matches the 12 bytes delivered below, so a picture that is dropped is dropped for the state
    // of the source and not for its length.
    source.setSize(2, 2);
    source.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one source, layer and mixer, so each compares with the counts at its own
        // beginning.
        const int shown = layer_.cameraPictures();
        const size_t pushed = mixer_.pushes().size();
        c.leave(source);
        if (c.sent) {
            EXPECT_EQ(Calls().back(), c.sent);
        }
        ASSERT_TRUE(script_->DeliverPicture(Picture(2 * 2 * 3, 3)));
        ASSERT_TRUE(script_->DeliverSound(Picture(400, 3)));
        EXPECT_EQ(layer_.cameraPictures(), shown);
        EXPECT_EQ(mixer_.pushes().size(), pushed);
        c.back(source);
        if (c.sent) {
            EXPECT_EQ(Calls().back(), "resume");
        }
        ASSERT_TRUE(script_->DeliverPicture(Picture(2 * 2 * 3, 3)));
        ASSERT_TRUE(script_->DeliverSound(Picture(400, 3)));
        EXPECT_EQ(layer_.cameraPictures(), shown + 1);
        EXPECT_EQ(mixer_.pushes().size(), pushed + 1);
    }
}

TEST_F(IpCameraFixture, SoundGoesToTheMixerUnderTrackFourWithTheCameraLevelTag) {
    CIpCameraSource& source = Source();
    source.start();
    ASSERT_TRUE(script_->DeliverSound(Picture(16384, 1)));
    // Sound that arrives without a mixer is dropped, and the count of one push below shows it.
    source.setMixer(nullptr);
    ASSERT_TRUE(script_->DeliverSound(Picture(16384, 1)));
    const std::vector<kvtest::RecordingMixer::Push> pushes = mixer_.pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].track, 4);
    EXPECT_EQ(pushes[0].bytes, 16384u);
    EXPECT_EQ(pushes[0].kind, 4);
    EXPECT_FALSE(pushes[0].named);
    EXPECT_FALSE(pushes[0].invert);
}

TEST_F(IpCameraFixture, TheConnectionTestWaitsFiveSecondsForAPictureOfAnySize) {
    CIpCameraSource& source = Source();
    script_->pictureOnOpen = true;
    auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(source.testConnection());
    // Well below the five-second limit, so the picture ended the wait and not the timeout.
    EXPECT_LT(ElapsedMs(began), 4000);

    script_->pictureOnOpen = false;
    began = std::chrono::steady_clock::now();
    EXPECT_FALSE(source.testConnection());
    // Slightly less than five seconds to allow for the rounding of timers. The upper bound leaves
    // room for a busy machine. This part waits in real time.
    EXPECT_GE(ElapsedMs(began), 4900);
    EXPECT_LT(ElapsedMs(began), 8000);
    const std::vector<std::string> calls = Calls();
    // A test that fails also closes and destroys its camera, and the source itself remains
    // stopped.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"close", "destroy"}));
    EXPECT_FALSE(source.isRunning());
}

TEST_F(IpCameraFixture, DestroyingARunningSourceClosesTheCameraAndEndsTheAnimation) {
    CIpCameraSource& source = Source();
    source.start();
    EXPECT_TRUE(WaitUntil([&] { return layer_.loadingPictures() > 0; }));
    // Runs the destructor of a source that was never stopped. The calls can still be read
    // afterwards because the fixture holds the module open.
    sources_.clear();
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"close", "destroy"}));
}
