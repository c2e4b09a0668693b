// The system-audio source's life cycle on the fake sound server; what it captures from a real
// device is in system_grabber_pulse_test.cpp.
#include "audio/system_grabber.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio_context.h"
#include "audio_test_support.h"
#include "tests/tools/wait_for.h"

using namespace acapture;
using platform::audio::FakeAudioBackend;

namespace {

class SystemGrabberTest : public ::testing::Test {
protected:
    SystemGrabberTest() {
        context = std::make_unique<CAudioContext>();
        context->SetCallback(&SystemGrabberTest::OnEvent, this);
        context->getMixer()->startManual();
        grabber = static_cast<CSystemGrabber*>(context->createSource(kSystemAudioSource));
    }
    ~SystemGrabberTest() override { context->getMixer()->stopMixing(); }

    static int64_t OnEvent(uint32_t kind, void* payload, void* c) {
        if (kind == kAudioEventBlock) {
            const auto* block = static_cast<AudioBlock*>(payload);
            static_cast<SystemGrabberTest*>(c)->lastBlockSilent =
                std::all_of(block->samples, block->samples + block->sampleCount, [](int16_t s) { return s == 0; });
        }
        return 1;
    }

    FakeAudioBackend::DeviceCapture* Started() {
        grabber->start();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return server.backend->LastDeviceCapture() != nullptr; }));
        return server.backend->LastDeviceCapture();
    }

    audiotest::FakeServer server;
    std::unique_ptr<CAudioContext> context;
    CSystemGrabber* grabber = nullptr;
    bool lastBlockSilent = false;
};

TEST_F(SystemGrabberTest, StartAndStopAreSafeFromEveryState) {
    grabber->stop();  // never started
    FakeAudioBackend::DeviceCapture* capture = Started();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->Source(), platform::audio::kDefaultMonitor);
    grabber->start();  // running: nothing
    EXPECT_TRUE(grabber->isRunning());
    grabber->pauseSource();
    grabber->stop();
    EXPECT_FALSE(grabber->isPaused());
    grabber->stop();
    EXPECT_FALSE(grabber->isRunning());
    EXPECT_EQ(server.backend->LastDeviceCapture(), nullptr);
    EXPECT_NE(Started(), nullptr);  // again after a stop
    EXPECT_TRUE(grabber->isRunning());
}

TEST_F(SystemGrabberTest, CaptureFormatIsTheStreamsAndAStartWithoutOneEndsTheThread) {
    struct Case {
        platform::audio::DeviceFormat format;
        bool captures;
    };
    // The server gives stereo; a layout the converter cannot take is refused like a missing one.
    const Case cases[] = {{{2, 48000}, true}, {{1, 44100}, true}, {{6, 48000}, false}, {{0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.channels);
        server.backend->SetDeviceFormat(c.format);
        const int32_t track = grabber->getTrackId();
        context->getMixer()->pushSamples(track, audiotest::Bytes(CAMixer::kBlockBytes).data(), CAMixer::kBlockBytes,
                                         nullptr, false);
        grabber->start();
        if (c.captures) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return server.backend->LastDeviceCapture() != nullptr; }));
            EXPECT_TRUE(grabber->isRunning());
            EXPECT_EQ(grabber->getChannels(), c.format.channels);
            EXPECT_EQ(grabber->getSampleRate(), c.format.rate);
            EXPECT_EQ(grabber->getBitsPerSample(), 16);
            grabber->stop();
            continue;
        }
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !grabber->isRunning(); }));
        // The track went with the thread, and the block pushed before with it: a push now starts a
        // new track too short to play.
        context->getMixer()->pushSamples(track, audiotest::Bytes(4).data(), 4, nullptr, false);
        CAMixer::StepState step;
        context->getMixer()->mixStep(step);
        EXPECT_TRUE(lastBlockSilent);
        grabber->stop();
    }
}

// An output that goes away, or comes back at another rate, is followed without a new start.
TEST_F(SystemGrabberTest, EndedStreamIsOpenedAgainInTheNewFormat) {
    FakeAudioBackend::DeviceCapture* first = Started();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(grabber->getSampleRate(), 48000);
    server.backend->SetDeviceFormat({2, 44100});
    first->End();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return grabber->getSampleRate() == 44100; }));
    EXPECT_TRUE(grabber->isRunning());
    ASSERT_NE(server.backend->LastDeviceCapture(), nullptr);
    EXPECT_EQ(server.backend->LastDeviceCapture()->Source(), platform::audio::kDefaultMonitor);
    grabber->stop();
    EXPECT_FALSE(grabber->isRunning());
}

}  // namespace
