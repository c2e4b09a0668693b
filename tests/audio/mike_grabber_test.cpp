/*
 * Checks the path of microphone sound from a capture device through CMikeGrabber into the mixer,
 * on a fake sound server with three devices. The grabber cuts incoming buffers into 4096-byte
 * pieces, carries the rest over to the next buffer, and pushes each piece to its own mixer track.
 * The context's callback records both the pushes and the mixed blocks. Mixing is started in manual
 * mode, so a test calls mixStep itself when it wants output, and many tests feed onBuffer directly
 * without opening a device.
 */
#include "audio/mike_grabber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/audio_context.h"
#include "audio_test_support.h"
#include "tests/tools/wait_for.h"

using namespace acapture;
using platform::audio::FakeAudioBackend;

namespace {

class MikeGrabberTest : public ::testing::Test {
protected:
    MikeGrabberTest() {
        server.backend->SetDevices({{"Mic A", "alsa_input.a"}, {"Mic B", "alsa_input.b"}, {"Mic C", "alsa_input.c"}});
        context = std::make_unique<CAudioContext>();
        context->SetCallback(&MikeGrabberTest::OnEvent, this);
        context->getMixer()->startManual();
        mic = static_cast<CMikeGrabber*>(context->createSource(kMicrophoneSource));
        mic->setName("Desk mic");
    }
    // Mixing ends here, before the vectors that OnEvent fills are destroyed: pushes and blocks are
    // declared after context and so go first.
    ~MikeGrabberTest() override { context->getMixer()->stopMixing(); }

    // The context passes back the pointer given to SetCallback, here the fixture. A level event is
    // one piece pushed by a source; the other kind carries a mixed block. Both are copied, with
    // null texts stored as empty ones.
    static int64_t OnEvent(uint32_t kind, void* payload, void* c) {
        auto* self = static_cast<MikeGrabberTest*>(c);
        if (kind == kAudioEventLevel) {
            auto* info = static_cast<AudioLevelInfo*>(payload);
            self->pushes.push_back({info->kind, info->name ? info->name : "", info->detail ? info->detail : ""});
        } else {
            auto* block = static_cast<AudioBlock*>(payload);
            self->blocks.emplace_back(block->samples, block->samples + block->sampleCount);
        }
        return 1;
    }

    // The device may open after start has returned, so this waits up to one second for it. A
    // timeout is not reported, which is why callers check the returned pointer.
    FakeAudioBackend::Capture* StartOn(CMikeGrabber* m, const char* id) {
        m->setDeviceId(id);
        m->start();
        kvtest::WaitUntil([&] { return server.backend->OpenCaptures() > 0; }, std::chrono::seconds(1));
        return server.backend->LastCapture();
    }

    struct Push {
        int32_t kind;
        std::string name, detail;
    };
    // Declared first so that it is destroyed last: the fake backend stays installed while the
    // context and its sources shut down.
    audiotest::FakeServer server;
    std::unique_ptr<CAudioContext> context;
    CMikeGrabber* mic = nullptr;
    std::vector<Push> pushes;
    std::vector<std::vector<int16_t>> blocks;
};

TEST_F(MikeGrabberTest, EmptyDeviceIdStartsNothing) {
    mic->start();
    EXPECT_FALSE(mic->isRunning());
    EXPECT_EQ(server.backend->OpenCaptures(), 0u);
}

TEST_F(MikeGrabberTest, DeviceIdNamesTheDeviceToOpenIn25MsBuffers) {
    FakeAudioBackend::Capture* capture = StartOn(mic, "2");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(mic->getDeviceNumber(), 2);
    EXPECT_EQ(capture->Source(), "alsa_input.c");
    // 25 ms of 16-bit stereo at 44100 Hz: 44100 * 4 bytes * 0.025 = 4410.
    EXPECT_EQ(capture->ChunkBytes(), 4410u);
    EXPECT_TRUE(mic->isRunning());
    mic->stop();
    EXPECT_FALSE(mic->isRunning());
    EXPECT_EQ(server.backend->OpenCaptures(), 0u);
}

TEST_F(MikeGrabberTest, MissingDeviceCapturesNothingButCountsAsRunningUntilStopped) {
    mic->setDeviceId("9");
    mic->start();
    // An open that must not happen cannot be waited for, so a late one gets 50 ms to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(mic->isRunning());
    EXPECT_EQ(server.backend->OpenCaptures(), 0u);
    mic->stop();
    EXPECT_FALSE(mic->isRunning());
}

// Positions shift when a device comes or goes; the device's own name does not.
TEST_F(MikeGrabberTest, ADevicePathOpensThatDeviceWhateverTheIdSays) {
    mic->setDevicePath("alsa_input.c");
    // By id alone, "0" would open alsa_input.a.
    FakeAudioBackend::Capture* capture = StartOn(mic, "0");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->Source(), "alsa_input.c");
}

// A device gone since the list was read, and ids a hand-edited project may hold: nothing is
// opened (least of all another device) and nothing is thrown.
TEST_F(MikeGrabberTest, AGoneDeviceOrAnIdThatIsNoNumberCapturesNothing) {
    // The first case has a valid id, which must not serve as a fallback for the missing path. "1x"
    // must not pass as 1, and the twenty-digit id is too large for a 64-bit integer.
    struct Case {
        const char* id;
        const char* path;
    } cases[] = {{"0", "alsa_input.gone"}, {"abc", ""}, {"1x", ""}, {"99999999999999999999", ""}, {"-1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.path);
        mic->setDevicePath(c.path);
        mic->setDeviceId(c.id);
        EXPECT_NO_THROW(mic->start());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server.backend->OpenCaptures(), 0u);
        mic->stop();
    }
}

TEST_F(MikeGrabberTest, CarryMakesExact4096BytePieces) {
    auto bytes = audiotest::Bytes(4410);
    mic->onBuffer(bytes.data(), 100);
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(mic->getCarryCount(), 100u);
    mic->onBuffer(bytes.data(), 2900);  // carry 3000
    EXPECT_TRUE(pushes.empty());
    mic->onBuffer(bytes.data(), 2000);  // 1096 complete the piece, 904 stay
    EXPECT_EQ(pushes.size(), 1u);
    EXPECT_EQ(mic->getCarryCount(), 904u);
}

TEST_F(MikeGrabberTest, FullBuffersPushOnePieceEachAndGrowTheCarry) {
    auto bytes = audiotest::Bytes(4410);
    mic->onBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(pushes.size(), 1u);
    // 4410 - 4096 = 314 bytes stay; the next buffer makes 314 + 4410 = 4724, which gives one piece
    // and leaves 628.
    EXPECT_EQ(mic->getCarryCount(), 314u);
    mic->onBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(pushes.size(), 2u);
    EXPECT_EQ(mic->getCarryCount(), 628u);
    mic->onBuffer(bytes.data(), 4411);  // longer than a buffer can be: refused
    EXPECT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].kind, 1);
    EXPECT_EQ(pushes[0].name, "Desk mic");
    EXPECT_EQ(pushes[0].detail, "");
}

TEST_F(MikeGrabberTest, PushedBytesReachTheMixerUnchangedAndInOrder) {
    std::vector<int16_t> ramp(4410 * 6 / 2);
    // The ramp runs from 1 to 13230, so it fits 16 bits and holds no zero: a zero in the output
    // can only be silence.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    const auto* p = reinterpret_cast<const uint8_t*>(ramp.data());
    for (int i = 0; i < 6; ++i) mic->onBuffer(p + i * 4410, 4410);
    CAMixer::StepState state;
    // mixStep can go on delivering silence once the sound is used up, so the limit of 20 blocks
    // ends the loop.
    while (context->getMixer()->mixStep(state) > 0 && blocks.size() < 20) {}
    // Only leading zeros are skipped. Silence inside the sound is kept and would fail the
    // comparison with the ramp.
    std::vector<int16_t> mixed;
    for (const auto& b : blocks)
        for (int16_t s : b)
            if (s != 0 || !mixed.empty()) mixed.push_back(s);
    // 26,460 bytes give six pieces; the mixer plays all but the last it keeps back.
    ASSERT_GE(mixed.size(), 4u * 2048u);
    // Five of the six pieces are compared, 5 * 2048 samples; what follows them may be silence.
    for (size_t i = 0; i < mixed.size() && i < 5 * 2048; ++i) ASSERT_EQ(mixed[i], ramp[i]) << i;
}

TEST_F(MikeGrabberTest, TwoMicrophonesPushUnderTheirOwnTracks) {
    auto* second = static_cast<CMikeGrabber*>(context->createSource(kMicrophoneSource));
    mic->setDeviceId("0");
    second->setDeviceId("1");
    std::vector<int16_t> a(2048, 100), b(2048, 250);
    // The mixer keeps back a track's last piece, so each microphone pushes two to have one mixed.
    for (int i = 0; i < 2; ++i) {
        mic->onBuffer(reinterpret_cast<uint8_t*>(a.data()), 4096);
        second->onBuffer(reinterpret_cast<uint8_t*>(b.data()), 4096);
    }
    CAMixer::StepState state;
    ASSERT_EQ(context->getMixer()->mixStep(state), 1);
    // Tracks are summed sample by sample: 100 + 250 = 350.
    EXPECT_EQ(blocks.back(), std::vector<int16_t>(2048, 350));
    ASSERT_EQ(pushes.size(), 4u);
    // The detail of a push is the device id, and the pushes come in the order of the onBuffer
    // calls.
    EXPECT_EQ(pushes[0].detail, "0");
    EXPECT_EQ(pushes[1].detail, "1");
}

TEST_F(MikeGrabberTest, VolumeIsSetOnTheOwnTrack) {
    mic->setVolume(50);
    EXPECT_EQ(mic->getVolume(), 50);
    // Volume is a percentage on the source and a factor on the mixer track: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(context->getMixer()->getVolume(mic->getTrackId()), 0.5f);
}

TEST_F(MikeGrabberTest, PausedMicrophoneDiscardsAndResumesAtOnce) {
    auto bytes = audiotest::Bytes(4096);
    mic->pauseSource();
    EXPECT_TRUE(mic->isPaused());
    mic->onBuffer(bytes.data(), bytes.size());
    EXPECT_TRUE(pushes.empty());
    mic->resumeSource();
    EXPECT_FALSE(mic->isPaused());
    mic->onBuffer(bytes.data(), bytes.size());
    // One push, not two: the 4096 bytes that came in during the pause were not kept in the carry.
    EXPECT_EQ(pushes.size(), 1u);
}

TEST_F(MikeGrabberTest, StopRemovesTheTrackAndCaptureDeliversThroughTheDevice) {
    FakeAudioBackend::Capture* capture = StartOn(mic, "1");
    ASSERT_NE(capture, nullptr);
    std::vector<int16_t> loud(2205, 1000);
    for (int i = 0; i < 3; ++i) capture->Deliver(reinterpret_cast<uint8_t*>(loud.data()), 4410);
    // Three buffers hold 13230 bytes: three pieces of 4096, with 942 left in the carry.
    EXPECT_EQ(pushes.size(), 3u);
    mic->stop();
    CAMixer::StepState state;
    EXPECT_EQ(context->getMixer()->mixStep(state), 1);
    EXPECT_EQ(state.debt, 0u);  // no track left: plain silence
}

// Uses no fixture, since the constructor must throw before it needs a server or a mixer. FAIL is
// reached only when it does not throw.
TEST(MikeGrabberConstruction, NeedsAContext) {
    try {
        CMikeGrabber mic(nullptr);
        FAIL();
    } catch (const CKVExcept& e) {
        EXPECT_STREQ(e.Message(), "Audio MikeGrabber Error: Context pointer cannot be null. MikeGrabber is not created.");
    }
}

}  // namespace
