/*
 * Passes canvas frames through the handoff and checks what reaches a virtual camera and a
 * broadcaster, both replaced by recording fakes. A test chooses which camera formats are open,
 * installs or removes a streamer, calls OnFrame and counts what arrived. A clock moved by hand
 * lets time stamps be compared exactly, while the threaded test runs on the system clock because
 * it needs two threads that really overlap. The last test goes through the application object and
 * its renderer callback instead of a handoff of its own.
 */
#include "app/frame_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app_test_home.h"
#include "platform/sys/thread.h"
#include "platform/vcam/recording_camera.h"

namespace {

using kestrava::FrameHandoff;
using platform::sys::ManualClock;
using platform::vcam::RecordingCameraDriver;
using vcapture::FrameReadyInfo;

// Records the frames given to the broadcaster; the test says whether it streams or records.
class RecordingStreamer final : public kestrava::IFrameStreamer {
public:
    struct Frame {
        int32_t byteCount;
        int64_t timeMs;
    };
    bool IsAnyStreamActive() override { return streaming; }
    bool IsRecording() override { return recording; }
    void SetVideoFrame(const uint8_t*, int32_t byteCount, int64_t timeMs) override {
        // Only the size and time are kept, so the pixels need not outlive the call. The reader
        // takes the same lock and returns a copy, which later frames cannot change.
        std::lock_guard<std::mutex> guard(lock);
        frames.push_back({byteCount, timeMs});
    }
    std::vector<Frame> Frames() {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }

    std::atomic<bool> streaming{true};
    std::atomic<bool> recording{false};
    std::mutex lock;
    std::vector<Frame> frames;
};

// A 320x180 frame as the memory renderer hands it over.
struct CanvasFrame {
    // Sized for four bytes per pixel, 230,400 in all, so one buffer serves both layouts; the
    // three-byte layout describes only the first 172,800.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 180 * 4, 0x40);
    FrameReadyInfo Info(int32_t layout = vcapture::kPixelLayoutBgr24, bool withPixels = true) const {
        // Layouts other than BGRA are described with three bytes per pixel, including the unknown
        // one tested below. The result points into this object's buffer and is valid only as long
        // as the object is.
        const int32_t bytesPerPixel = layout == vcapture::kPixelLayoutBgra32 ? 4 : 3;
        return {layout, withPixels ? pixels.data() : nullptr, bytesPerPixel, 320 * 180 * bytesPerPixel,
                320 * bytesPerPixel, 320, 180};
    }
};

class FrameHandoffTest : public testing::Test {
protected:
    // Installed before the test body creates a handoff, and taken out again afterwards so that the
    // next test does not find this camera.
    void SetUp() override { platform::vcam::SetDriver(driver_); }
    void TearDown() override { platform::vcam::SetDriver(nullptr); }
    platform::vcam::RecordingCamera& Camera() { return driver_->Camera(); }

    std::shared_ptr<RecordingCameraDriver> driver_ = std::make_shared<RecordingCameraDriver>();
    // Starts at 5 seconds and not at zero, so a time counted from the broadcaster's start cannot
    // be confused with the raw clock reading.
    ManualClock clock_{5'000'000'000};
    CanvasFrame frame_;
};

TEST_F(FrameHandoffTest, FramesAreWantedOnlyForABroadcasterOrAnOpenCameraSize) {
    FrameHandoff handoff(clock_);
    EXPECT_FALSE(handoff.FramesWanted());
    Camera().SetOpenedFormats(0x400);
    EXPECT_TRUE(handoff.FramesWanted());
    // Closing the camera size first leaves the streamer as the only possible reason for the next
    // answer.
    Camera().SetOpenedFormats(0);
    handoff.InstallStreamer(std::make_shared<RecordingStreamer>());
    EXPECT_TRUE(handoff.FramesWanted());
    handoff.RemoveStreamer();
    EXPECT_FALSE(handoff.FramesWanted());
}

TEST_F(FrameHandoffTest, ABroadcasterMakesFramesWantedAtOnceEvenWithoutACamera) {
    driver_->SetPresent(false);
    FrameHandoff handoff(clock_);
    // This call already looks for the camera and finds none. That failed search must not hide a
    // streamer installed later.
    EXPECT_FALSE(handoff.FramesWanted());
    handoff.InstallStreamer(std::make_shared<RecordingStreamer>());
    EXPECT_TRUE(handoff.FramesWanted());
}

TEST_F(FrameHandoffTest, AMissingCameraIsLookedForOnceByThePredicateAndOnceByTheCallback) {
    driver_->SetPresent(false);
    FrameHandoff handoff(clock_);
    // Six calls lead to two searches: the predicate and the frame callback each remember their own
    // failed attempt and do not repeat it.
    for (int i = 0; i < 3; ++i) {
        handoff.FramesWanted();
        handoff.OnFrame(frame_.Info());
    }
    EXPECT_EQ(driver_->FindCalls(), 2);
    // The camera appearing later changes nothing during this run.
    driver_->SetPresent(true);
    Camera().SetOpenedFormats(0x1);
    handoff.OnFrame(frame_.Info());
    EXPECT_FALSE(handoff.FramesWanted());
    EXPECT_EQ(Camera().FrameCount(), 0u);
}

// Each frame carries the time its pass stands for (the frame clock's), or now when none is given.
TEST_F(FrameHandoffTest, TheBroadcasterGetsFramesWhileItStreamsOrRecordsStampedWithTheirCompositionTime) {
    struct Case {
        bool streaming, recording, gets;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.streaming) + std::to_string(c.recording));
        FrameHandoff handoff(clock_);
        auto streamer = std::make_shared<RecordingStreamer>();
        streamer->streaming = c.streaming;
        streamer->recording = c.recording;
        handoff.InstallStreamer(streamer);
        clock_.AdvanceMs(40);
        // The stamp is the clock's own time, not the time since the streamer was installed. In the
        // first case that is 5040 ms, and the second frame gets 5040 + 33 - 12 = 5061. The clock
        // keeps running from case to case, so the base is read again in each.
        const int64_t firstMs = clock_.Ns() / 1000000;
        handoff.OnFrame(frame_.Info());
        clock_.AdvanceMs(33);
        handoff.OnFrame(frame_.Info(), clock_.Ns() - 12 * 1000000);  // a pass 12 ms late
        const auto frames = streamer->Frames();
        if (!c.gets) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].byteCount, 320 * 180 * 3);
        EXPECT_EQ(frames[0].timeMs, firstMs);
        EXPECT_EQ(frames[1].timeMs, firstMs + 33 - 12);
        handoff.RemoveStreamer();
    }
}

TEST_F(FrameHandoffTest, GetTimeMsCountsFromTheBroadcastersStartAndMovesTheStreamTime) {
    FrameHandoff handoff(clock_);
    handoff.InstallStreamer(std::make_shared<RecordingStreamer>());
    EXPECT_EQ(handoff.GetTimeMs(), 0);
    clock_.AdvanceMs(1234);
    // The stream time is a stored value. It stays at 0 although 1234 ms have passed, until
    // GetTimeMs takes a reading and stores 1234 ms as 1 whole second.
    EXPECT_EQ(handoff.StreamTimeSeconds(), 0);  // moved only by a reading
    EXPECT_EQ(handoff.GetTimeMs(), 1234);
    EXPECT_EQ(handoff.StreamTimeSeconds(), 1);
    // One nanosecond short of a millisecond, so the reading must not reach 1235: the time is cut,
    // not rounded.
    clock_.SleepNs(999'999);
    EXPECT_EQ(handoff.GetTimeMs(), 1234);
    clock_.AdvanceMs(900);
    handoff.OnFrame(frame_.Info());  // a frame handed to the broadcaster is a reading too
    EXPECT_EQ(handoff.StreamTimeSeconds(), 2);
    // A second streamer is refused while one is in place, and the attempt must not restart the
    // stream time. Only after a removal does an installation succeed and count from zero again.
    EXPECT_FALSE(handoff.InstallStreamer(std::make_shared<RecordingStreamer>()));
    EXPECT_EQ(handoff.StreamTimeSeconds(), 2);
    handoff.RemoveStreamer();
    EXPECT_TRUE(handoff.InstallStreamer(std::make_shared<RecordingStreamer>()));
    EXPECT_EQ(handoff.StreamTimeSeconds(), 0);
}

TEST_F(FrameHandoffTest, TheCameraGetsBgrAndBgraFramesWithPixelsOnly) {
    struct Case {
        const char* what;
        int32_t layout;
        bool withPixels;
        size_t sent;
    };
    // The unknown layout shows that the two receivers have different rules: the camera skips it
    // while the broadcaster still gets it. A frame without pixels goes to neither.
    const Case cases[] = {
        {"BGR", vcapture::kPixelLayoutBgr24, true, 1},
        {"BGRA", vcapture::kPixelLayoutBgra32, true, 1},
        {"another layout", 3, true, 0},
        {"no pixels", vcapture::kPixelLayoutBgr24, false, 0},
    };
    Camera().SetOpenedFormats(0x1);
    FrameHandoff handoff(clock_);
    auto streamer = std::make_shared<RecordingStreamer>();
    handoff.InstallStreamer(streamer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera().Clear();
        // The streamer's list grows through the whole loop, unlike the camera's, which is cleared
        // for each case. Only the difference belongs to this case.
        const size_t before = streamer->Frames().size();
        handoff.OnFrame(frame_.Info(c.layout, c.withPixels));
        EXPECT_EQ(Camera().FrameCount(), c.sent);
        EXPECT_EQ(streamer->Frames().size() - before, c.withPixels ? 1u : 0u);
    }
}

// The broadcaster is deleted and made again and again while the canvas thread hands off frames
// at 30 fps: no frame reaches a removed broadcaster, each is deleted by the thread that removed
// it, and neither thread waits for long.
TEST_F(FrameHandoffTest, TheBroadcasterIsReplacedWhileFramesArriveWithoutUseAfterRemoval) {
    // Counts misuse instead of failing on the spot, because the checks run on other threads. The
    // counter is a reference to a variable of the test, so it survives the streamers and still
    // records what their destructors find.
    struct CheckedStreamer final : kestrava::IFrameStreamer {
        explicit CheckedStreamer(std::atomic<int>& misuse) : misuse(misuse) {}
        ~CheckedStreamer() override {
            if (std::this_thread::get_id() != owner) ++misuse;
        }
        bool IsAnyStreamActive() override { return true; }
        bool IsRecording() override { return false; }
        void SetVideoFrame(const uint8_t*, int32_t, int64_t) override {
            // Checked before and after the pause, so a removal that returns while a frame is still
            // being taken is caught as well as a frame that arrives too late.
            if (removed) ++misuse;
            ++frames;
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // a copy takes a while
            if (removed) ++misuse;
        }
        std::atomic<int>& misuse;
        std::atomic<bool> removed{false};
        std::atomic<int> frames{0};
        std::thread::id owner;
    };

    Camera().SetOpenedFormats(0x1);
    Camera().KeepBytes(false);
    platform::sys::SystemClock& clock = platform::sys::SystemClock::Instance();
    FrameHandoff handoff(clock);
    std::atomic<int> misuse{0};
    std::atomic<int> delivered{0};
    std::atomic<int> replaced{0};
    platform::sys::Thread canvas;
    platform::sys::Thread streams;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(canvas.Start("canvas", [&](const platform::sys::StopToken& stop) {
        while (!stop.StopRequested()) {
            handoff.FramesWanted();
            handoff.OnFrame(frame_.Info());
            ++delivered;
            stop.SleepFor(33);
        }
    }));
    ASSERT_TRUE(streams.Start("streams", [&](const platform::sys::StopToken& stop) {
        int round = 0;
        while (!stop.StopRequested()) {
            auto streamer = std::make_shared<CheckedStreamer>(misuse);
            // Set before the streamer is handed over, since the other thread can reach it from
            // then on.
            streamer->owner = std::this_thread::get_id();
            CheckedStreamer* raw = streamer.get();
            handoff.InstallStreamer(std::move(streamer));
            // Waits 0, 20 and 40 ms in turn, so removals fall at different points of the 33 ms
            // frame period, including straight after the installation.
            stop.SleepFor(uint32_t(round++ % 3 * 20));
            // The raw pointer stays valid because this variable holds the streamer. The flag must
            // be set before the reset, or a late frame would go unnoticed. The reset then deletes
            // the streamer on this thread, provided the handoff has kept no reference of its own.
            std::shared_ptr<kestrava::IFrameStreamer> removed = handoff.RemoveStreamer();
            if (removed.get() != raw) ++misuse;
            raw->removed = true;
            removed.reset();
            ++replaced;
        }
    }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Both threads use local variables by reference, so they have to end before the counters are
    // compared and the variables go away.
    EXPECT_TRUE(canvas.StopAndJoin(5000));
    EXPECT_TRUE(streams.StopAndJoin(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(misuse, 0);
    // About 60 frames fit into two seconds, so 20 leaves room for a slow machine.
    EXPECT_GE(delivered, 20);
    EXPECT_GE(replaced, 20);
    // The camera receives each frame, whether or not a streamer happened to be installed at that
    // moment.
    EXPECT_EQ(Camera().FrameCount(), size_t(delivered));
}

// The instance mutex is held only between Run's start-up and the destructor.
class FakeView final : public kestrava::IAppView {
public:
    bool StartUiThread() override { return false; }
    void StopUiThread() override {}
    void SetActionHandler(kestrava::ViewHandler, void*) override {}
    void SetCommandHandler(kestrava::ViewHandler, void*) override {}
    void NotifyProjectChanged() override {}
};

TEST_F(FrameHandoffTest, TheApplicationHandsOffOnlyWhileItHoldsTheInstanceMutex) {
    AppTestHome home;
    EXPECT_EQ(kestrava::FramesWanted(), 0);  // no application object
    FakeView view;
    Camera().SetOpenedFormats(0x1);
    kestrava::CKestrava app(view);
    ASSERT_FALSE(app.OwnsInstance());
    const FrameReadyInfo info = frame_.Info();
    // Run has not been called, so the application does not hold the instance mutex and the frame
    // is dropped before a camera is looked for. These calls must come before FramesWanted, which
    // does its own search and would raise the count.
    kestrava::MemoryRendererCallback(&info, &app);
    kestrava::MemoryRendererCallback(&info, nullptr);
    EXPECT_EQ(driver_->FindCalls(), 0);
    EXPECT_EQ(kestrava::FramesWanted(), 1);  // the predicate binds the camera on its own
    EXPECT_EQ(driver_->FindCalls(), 1);
    EXPECT_EQ(Camera().FrameCount(), 0u);
}

}  // namespace
