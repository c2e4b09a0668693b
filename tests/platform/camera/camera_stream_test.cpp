/*
 * Runs CameraStream against a scripted camera and checks what each wait returns and which bytes
 * reach the callback. The fixture brings a stream to the running state, and its tests then queue
 * frames, set the wake event or unplug the camera before calling Next. Next reports a frame, a
 * timeout, a wake-up or a lost device, and calls back only for a frame. The last test skips the
 * fixture because it needs Open to fail.
 */
#include "platform/camera/camera_stream.h"

#include <chrono>

#include <gtest/gtest.h>

#include "camera_test_support.h"
#include "platform/sys/event.h"

using kvtest::CameraRig;
using kvtest::Mode;
using namespace platform::camera;
using Clock = std::chrono::steady_clock;

namespace {

// The rig is declared first because the camera and the stream are both built from it, and it is
// destroyed after them.
struct StreamFixture : ::testing::Test {
    CameraRig rig;
    std::shared_ptr<ScriptedCamera> camera =
        rig.Add("/dev/video0", "Cam", {Mode(kFormatYuyv, 8, 4, {{1, 30}, {1, 15}}), Mode(kFormatNv12, 16, 8)});
    CameraStream stream{rig.io};
    platform::sys::Event wake{true};

    void SetUp() override {
        // Setup follows the order opening, format, interval, start; a fatal failure at one step
        // skips the rest and the test body.
        ASSERT_EQ(stream.Open("/dev/video0"), 0);
        ASSERT_TRUE(stream.SetFormat(kFormatNv12, 16, 8));
        ASSERT_TRUE(stream.SetFrameInterval(1, 30));
        ASSERT_EQ(stream.Start(), 0);
    }
};

TEST_F(StreamFixture, DeliversQueuedFramesInOrderThroughTheMappedBuffers) {
    StreamFormat format;
    ASSERT_TRUE(stream.GetFormat(format));
    EXPECT_EQ(format.pixelFormat, kFormatNv12);
    EXPECT_EQ(format.stride, 16u);
    // NV12 has a full luma plane and half as much chroma: 16 * 8 * 3 / 2 = 192 bytes.
    EXPECT_EQ(format.imageSize, 16u * 8 * 3 / 2);
    EXPECT_TRUE(camera->Streaming());
    // Six frames through four buffers: each is given back after use.
    for (uint8_t i = 1; i <= 6; ++i) camera->QueueFrame(std::vector<uint8_t>(format.imageSize, i));
    std::vector<uint8_t> firstBytes;
    while (firstBytes.size() < 6) {
        const auto result = stream.Next(wake.PollFd(), 2000, [&](const uint8_t* data, size_t bytes) {
            EXPECT_EQ(bytes, format.imageSize);
            // Each frame is filled with its own number, so the first byte is enough to show the
            // order.
            firstBytes.push_back(data[0]);
        });
        ASSERT_EQ(result, CameraStream::Result::kFrame);
    }
    EXPECT_EQ(firstBytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Close has to stop the streaming and also release the descriptor.
    stream.Close();
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(rig.io->OpenDescriptors(), 0u);
}

TEST_F(StreamFixture, WaitEndsAtOnceWhenWokenAndTimesOutWithoutFrames) {
    auto begin = Clock::now();
    EXPECT_EQ(stream.Next(wake.PollFd(), 30, [](const uint8_t*, size_t) { FAIL(); }), CameraStream::Result::kTimeout);
    // The limit sits 5 ms below the requested 30 to allow for coarse timers.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(25));
    wake.Set();
    begin = Clock::now();
    EXPECT_EQ(stream.Next(wake.PollFd(), 10000, [](const uint8_t*, size_t) { FAIL(); }), CameraStream::Result::kWoken);
    // Half the timeout is ample slack, yet still proves that the event ended the wait.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));
}

TEST_F(StreamFixture, UnpluggedDeviceEndsTheStreamAndAShortFrameKeepsItsLength) {
    camera->QueueFrame({7, 7, 7});
    size_t length = 0;
    EXPECT_EQ(stream.Next(wake.PollFd(), 2000, [&](const uint8_t*, size_t bytes) { length = bytes; }),
              CameraStream::Result::kFrame);
    // The callback gets the 3 bytes filled, not the 192 of the whole image.
    EXPECT_EQ(length, 3u);
    camera->Unplug();
    EXPECT_EQ(stream.Next(wake.PollFd(), 2000, [](const uint8_t*, size_t) { FAIL(); }), CameraStream::Result::kGone);
}

TEST(CameraStream, OpenReportsRefusedAccessAndMissingDevices) {
    CameraRig rig;
    auto locked = kvtest::ScriptedCamera::Device("/dev/video0", "Locked", nullptr);
    locked.openError = EACCES;
    rig.io->AddDevice(locked);
    CameraStream stream(rig.io);
    EXPECT_EQ(stream.Open("/dev/video0"), EACCES);
    EXPECT_EQ(stream.Open("/dev/video5"), ENOENT);
    // One stream can be opened again after a failure, and neither attempt leaves it open.
    EXPECT_FALSE(stream.IsOpen());
}

}  // namespace
