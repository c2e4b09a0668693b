// The IP-camera module (libtrelcam.so) and the IP-camera source against real cameras on
// loopback: an HTTP multipart-MJPEG camera served by the ffmpeg program and an RTSP camera with
// H.264 and AAC served by tests/tools/rtsp_camera.py.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/amixer.h"
#include "platform/sys/thread.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/layer.h"
#include "video/sources/avlink/av_source.h"
#include "video/sources/ip_camera_module.h"
#include "video/sources/ip_camera_source.h"

using kvtest::WaitUntil;
using namespace std::chrono_literals;

namespace {

// A picture of this size is 160 * 90 * 3 = 43200 bytes, which is how the tests recognise it.
constexpr int32_t kWidth = 160, kHeight = 90;

// A TCP port on 127.0.0.1 whose connections the kernel completes but nobody ever answers.
class SilentListener {
public:
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back. If any step fails, port_ stays 0, which the tests check before using it.
    SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(socket_, 8) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(socket_); }
    int Port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// Uses the steady clock, so a change of the system time during a test cannot distort the result.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

enum class CameraKind { kHttpMjpeg, kRtsp };

// One loopback camera on a free port. The HTTP camera serves one client and then ends, like
// the ffmpeg program's listen mode does (WaitForListener looks without connecting); the RTSP
// camera serves any number.
class LoopbackCamera {
public:
    // The default port is looked up anew on each construction. Passing one explicitly lets a test
    // know the address before the camera is running.
    explicit LoopbackCamera(CameraKind kind, int port = kvtest::FreeTcpPort()) : kind_(kind), port_(port) {}

    // True only once the program has been launched and its port is listening within 10 seconds, so
    // a client can connect right afterwards.
    bool Start() {
        if (kind_ == CameraKind::kRtsp)
            return process_.Start({"/usr/bin/python3", kvtest::ToolPath("rtsp_camera.py"), std::to_string(port_)}) &&
                   kvtest::WaitForListener(port_, 10000);
        // Top half black, bottom half white: shows which way up the pictures arrive.
        return process_.Start({"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                               "color=c=white:size=320x240:rate=25,drawbox=x=0:y=0:w=320:h=120:color=black:t=fill",
                               "-c:v", "mjpeg", "-q:v", "5", "-f", "mpjpeg", "-listen", "1",
                               "http://127.0.0.1:" + std::to_string(port_) + "/cam.mjpg"}) &&
               kvtest::WaitForListener(port_, 10000);
    }
    // The caller's user info must bring its own closing @, as in "user:password@", because it is
    // placed directly before the host.
    std::string Url(const std::string& userInfo = "") const {
        const std::string authority = userInfo + "127.0.0.1:" + std::to_string(port_);
        return kind_ == CameraKind::kRtsp ? "rtsp://" + authority + "/cam" : "http://" + authority + "/cam.mjpg";
    }
    int Port() const { return port_; }

private:
    CameraKind kind_;
    int port_;
    kvtest::ChildProcess process_;
};

const char* Name(CameraKind kind) { return kind == CameraKind::kRtsp ? "RTSP" : "HTTP MJPEG"; }

// A camera object of the real module, with what it delivered.
class ModuleCamera {
public:
    ModuleCamera() : module_({KV_TRELCAM}), camera_(module_.createSource()) {
        if (!camera_) return;
        // The callbacks capture nothing so that they convert to plain functions; the object itself
        // travels through the user pointer.
        camera_->setVideoCallback([](const uint8_t* bytes, int32_t count, void* user) {
            static_cast<ModuleCamera*>(user)->OnPicture(bytes, count);
        }, this);
        camera_->setAudioCallback([](const uint8_t*, int32_t count, void* user) {
            auto* self = static_cast<ModuleCamera*>(user);
            std::lock_guard<std::mutex> guard(self->lock_);
            self->soundRecords_.push_back(count);
        }, this);
    }
    // The lock and the lists are declared after the camera and so are destroyed before it. Closing
    // here ends delivery first; otherwise a late callback could touch members that are gone.
    ~ModuleCamera() {
        if (camera_) camera_->close();
    }
    // Does not check for null, so Loaded has to be true before this or Open is used.
    vcapture::IAVSource* operator->() { return camera_.get(); }
    bool Loaded() const { return camera_ != nullptr; }
    // Address, size and format are all set before open, so the first picture already has the
    // requested size.
    bool Open(const std::string& url, int32_t width, int32_t height) {
        camera_->setTarget(url);
        camera_->setViewport(width, height);
        camera_->setImageFormat(0);
        return camera_->open();
    }
    std::vector<int32_t> PictureSizes() {
        std::lock_guard<std::mutex> guard(lock_);
        return pictureSizes_;
    }
    std::vector<int32_t> SoundRecords() {
        std::lock_guard<std::mutex> guard(lock_);
        return soundRecords_;
    }
    // Returns a copy made under the lock, since the next picture may overwrite the stored one at
    // any moment.
    std::vector<uint8_t> LastPicture() {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    void OnPicture(const uint8_t* bytes, int32_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        pictureSizes_.push_back(count);
        last_.assign(bytes, bytes + count);
    }

    // Must stay declared before the camera: the camera is created from the module and has to be
    // destroyed while the module still exists.
    vcapture::IpCameraModule module_;
    std::unique_ptr<vcapture::IAVSource> camera_;
    std::mutex lock_;
    std::vector<int32_t> pictureSizes_, soundRecords_;
    std::vector<uint8_t> last_;
};

int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    // Continues one character after each hit, so overlapping hits count too: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

double RowMean(const std::vector<uint8_t>& picture, int32_t width, int32_t row) {
    // Rows are packed at three bytes per pixel without padding. Row 179 of a 320 wide picture
    // begins at byte 179 * 960 = 171840, and the 960 bytes averaged from there end the picture.
    const auto begin = picture.begin() + ptrdiff_t(row) * width * 3;
    double sum = 0;
    std::for_each(begin, begin + width * 3, [&](uint8_t byte) { sum += byte; });
    return sum / (width * 3);
}

}  // namespace

TEST(TrelcamNet, EachCameraDeliversBgrPicturesOfTheViewportSizeTopRowFirst) {
    for (CameraKind kind : {CameraKind::kHttpMjpeg, CameraKind::kRtsp}) {
        SCOPED_TRACE(Name(kind));
        // A new camera for each round, declared before the client so that the client closes while
        // the camera is still there.
        LoopbackCamera server(kind);
        ASSERT_TRUE(server.Start());
        ModuleCamera camera;
        ASSERT_TRUE(camera.Loaded());
        ASSERT_TRUE(camera.Open(server.Url(), kWidth, kHeight));
        ASSERT_TRUE(WaitUntil([&] { return camera.PictureSizes().size() >= 3; }, 20s));
        camera->setViewport(kWidth * 2, kHeight * 2);
        // Twice the width and height is four times the pixels, so 12 bytes per original pixel:
        // 172800 in all. The list cannot be empty here, because three pictures were awaited above.
        ASSERT_TRUE(WaitUntil([&] { return camera.PictureSizes().back() == kWidth * kHeight * 12; }, 10s));
        // Around the change of size each picture must have wholly the old or wholly the new size.
        for (int32_t size : camera.PictureSizes())
            EXPECT_TRUE(size == kWidth * kHeight * 3 || size == kWidth * kHeight * 12) << size;
        if (kind == CameraKind::kHttpMjpeg) {
            const std::vector<uint8_t> picture = camera.LastPicture();
            // The top row comes from the black half and the last from the white half, so
            // upside-down pictures fail both checks. The limits leave room for scaling and lossy
            // compression.
            EXPECT_LT(RowMean(picture, kWidth * 2, 0), 40);
            EXPECT_GT(RowMean(picture, kWidth * 2, kHeight * 2 - 1), 215);
        }
        if (kind == CameraKind::kRtsp) {
            // Sound comes through its own callback and may start later than the pictures, so it
            // gets its own wait.
            ASSERT_TRUE(WaitUntil([&] { return !camera.SoundRecords().empty(); }, 10s));
            for (int32_t bytes : camera.SoundRecords()) {
                EXPECT_GT(bytes, 0);
                EXPECT_LE(bytes, 16384);
                EXPECT_EQ(bytes % 4, 0);
            }
        }
    }
}

TEST(TrelcamNet, PausedCamerasDeliverNothingUntilResumedAndNothingAfterClose) {
    LoopbackCamera server(CameraKind::kRtsp);
    ASSERT_TRUE(server.Start());
    ModuleCamera camera;
    ASSERT_TRUE(camera.Open(server.Url(), kWidth, kHeight));
    ASSERT_TRUE(WaitUntil([&] { return !camera.PictureSizes().empty(); }, 20s));
    camera->pause();
    EXPECT_TRUE(camera->isPaused());
    const size_t shown = camera.PictureSizes().size() + 1;  // one may have been under way
    std::this_thread::sleep_for(400ms);  // a span of 10 pictures at the camera's 25 per second
    EXPECT_LE(camera.PictureSizes().size(), shown);
    camera->resume();
    ASSERT_TRUE(WaitUntil([&] { return camera.PictureSizes().size() > shown; }, 10s));
    camera->close();
    const size_t closed = camera.PictureSizes().size();
    std::this_thread::sleep_for(400ms);
    // Unlike after pause, no extra picture is allowed for: once close has returned, none may still
    // be under way.
    EXPECT_EQ(camera.PictureSizes().size(), closed);
}

TEST(TrelcamNet, ALostCameraIsTriedAgainUntilItAnswers) {
    // The port is chosen before any camera listens on it, so the client can be pointed at an
    // address that refuses it at first.
    const int port = kvtest::FreeTcpPort();
    ModuleCamera camera;
    LoopbackCamera server(CameraKind::kRtsp, port);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(camera.Open(server.Url("viewer:s3cret@"), kWidth, kHeight));
    // Let the first attempts fail on the closed port, then bring the camera up.
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(server.Start());
    // The result is kept rather than asserted, so that the camera is closed and the capture of
    // stderr ended even when no picture came.
    const bool arrived = WaitUntil([&] { return !camera.PictureSizes().empty(); }, 20s);
    camera->close();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(arrived);
    EXPECT_NE(log.find("trying again in 2 s"), std::string::npos) << log;
    // The log must name the address without the user info that was part of the URL opened above;
    // the next two checks make sure that neither half of it appears.
    EXPECT_NE(log.find("rtsp://127.0.0.1:" + std::to_string(port) + "/cam"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("viewer"), std::string::npos) << log;
}

TEST(TrelcamNet, TheConnectionTestFindsBothCameras) {
    for (CameraKind kind : {CameraKind::kHttpMjpeg, CameraKind::kRtsp}) {
        SCOPED_TRACE(Name(kind));
        LoopbackCamera server(kind);
        ASSERT_TRUE(server.Start());
        vcapture::CMMFLayer layer(nullptr);
        vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
        // The source is never started: the connection test must work from the path alone.
        source.setPath(server.Url().c_str());
        EXPECT_TRUE(source.testConnection());
    }
}

TEST(TrelcamNet, AddressesThatGiveNoPictureFailTheConnectionTestWithinItsTimeOut) {
    const std::string closed = std::to_string(kvtest::FreeTcpPort());
    SilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    // Three kinds of failure: ports that refuse at once, addresses that are not network cameras or
    // are malformed, and a listener that accepts but stays silent, which only a time-out can end.
    const std::vector<std::string> urls = {
        "rtsp://127.0.0.1:" + closed + "/cam",
        "http://127.0.0.1:" + closed + "/cam.mjpg",
        "file:///dev/zero",
        "pipe:0",
        "rtsp://[127.0.0.1/cam",
        "rtsp://127.0.0.1:" + std::to_string(silent.Port()) + "/cam",
        "http://127.0.0.1:" + std::to_string(silent.Port()) + "/cam.mjpg",
    };
    // All at once: each test waits its full time-out.
    struct Answer {
        // Starts as true, so a test that never writes its answer counts as a failure.
        bool connected = true;
        int64_t ms = 0;
    };
    // Sized once, before the threads start: each thread keeps a reference to its own element,
    // which growing the list would invalidate.
    std::vector<Answer> answers(urls.size());
    std::vector<std::unique_ptr<platform::sys::Thread>> testers;
    for (size_t i = 0; i < urls.size(); ++i) {
        testers.push_back(std::make_unique<platform::sys::Thread>());
        testers.back()->Start("camera test", [&url = urls[i], &answer = answers[i]](const platform::sys::StopToken&) {
            vcapture::CMMFLayer layer(nullptr);
            vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
            source.setPath(url.c_str());
            const auto began = std::chrono::steady_clock::now();
            answer.connected = source.testConnection();
            answer.ms = ElapsedMs(began);
        });
    }
    // The limit is well above the 7 seconds allowed below, so a slow test is reported by its time
    // and only a hanging one fails here.
    for (auto& tester : testers) ASSERT_TRUE(tester->Join(20000));
    for (size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_FALSE(answers[i].connected);
        EXPECT_LT(answers[i].ms, 7000);
    }
}

TEST(TrelcamNet, ACameraThatNeverAnswersIsGivenUpAfterItsTimeOutAndNeverBlocksAStop) {
    SilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    testing::internal::CaptureStderr();
    {
        vcapture::CMMFLayer layer(nullptr);
        vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
        source.setPath(("rtsp://127.0.0.1:" + std::to_string(silent.Port()) + "/cam").c_str());
        for (int run = 0; run < 2; ++run) {
            source.start();
            ASSERT_TRUE(source.isRunning());
            std::this_thread::sleep_for(run == 0 ? 300ms : 6000ms);  // within the first wait / after it
            const auto began = std::chrono::steady_clock::now();
            source.stop();
            // In both runs the stop must cut short whatever wait is in progress and not sit out
            // the time-out.
            EXPECT_LT(ElapsedMs(began), 1000);
            EXPECT_FALSE(source.isLoading());
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // The first run ends inside its first attempt and logs nothing. The second lasts long enough
    // for one attempt to time out but not for two, which makes exactly one message.
    EXPECT_EQ(Occurrences(log, "trying again in 2 s"), 1) << log;
}

namespace {

// The lock guards the list of levels; the counter is atomic because the block callback raises it
// without taking the lock.
struct HeardLevels {
    std::mutex lock;
    std::vector<AudioLevelInfo> levels;
    std::atomic<int> loudBlocks{0};
};

}  // namespace

TEST(TrelcamNet, RtspSoundReachesARealMixerUnderTrackFour) {
    LoopbackCamera server(CameraKind::kRtsp);
    ASSERT_TRUE(server.Start());
    // Declared before the mixer, whose callbacks hold its address, so that it outlives the mixer.
    HeardLevels heard;
    acapture::CAMixer mixer;
    mixer.setLevelCallback([](const AudioLevelInfo* info, void* context) -> uint8_t {
        auto* heard = static_cast<HeardLevels*>(context);
        std::lock_guard<std::mutex> guard(heard->lock);
        heard->levels.push_back(*info);
        return 0;
    }, &heard);
    mixer.setBlockCallback([](const int16_t* samples, uint64_t count, void* context) -> uint8_t {
        // Samples reach 32767, so 1000 is about 3 percent of full scale: silence and faint noise
        // do not count as sound from the camera.
        if (std::any_of(samples, samples + count, [](int16_t s) { return s > 1000 || s < -1000; }))
            ++static_cast<HeardLevels*>(context)->loudBlocks;
        return 0;
    }, &heard);
    mixer.startMixing();
    {
        vcapture::CMMFLayer layer(nullptr);
        vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
        source.setPath(server.Url().c_str());
        source.setSize(kWidth, kHeight);
        source.setMixer(&mixer);
        source.start();
        EXPECT_TRUE(WaitUntil([&] { return heard.loudBlocks.load() > 10; }, 20s));
        // Three bytes for each of the 8 by 8 pixels, 192 in all, which the source must be able to
        // fill while it runs.
        uint8_t thumbnail[8 * 8 * 3];
        EXPECT_TRUE(source.getThumbnail(8, 8, thumbnail));
    }
    mixer.stopMixing();
    std::lock_guard<std::mutex> guard(heard.lock);
    ASSERT_FALSE(heard.levels.empty());
    for (const AudioLevelInfo& level : heard.levels) {
        EXPECT_EQ(level.kind, 4);
        EXPECT_EQ(level.name, nullptr);
    }
}
