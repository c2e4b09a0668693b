#include "project/scene.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "audio/audio_block.h"
#include "audio/audio_context.h"
#include "audio/audio_driver.h"
#include "project/audio_routes.h"
#include "scene_fakes.h"
#include "test_support.h"

using kestrava::CScene;

namespace {

class FakeBroadcast final : public kestrava::IAudioBroadcast {
public:
    bool IsAnyStreamActive() override { return streaming; }
    bool IsRecording() override { return recording; }
    void PushAudio(const void*, uint32_t bytes, int64_t timeMs) override {
        pushedBytes.push_back(bytes);
        lastTimeMs = timeMs;
    }
    bool streaming = false;
    bool recording = false;
    std::vector<uint32_t> pushedBytes;
    int64_t lastTimeMs = -1;
};

// The driver output writes into a FIFO of the test's own, read back here.
class SceneTest : public kvtest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        const auto fifo = dir_ / "driver.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader_, 0);
        driver_ = std::make_unique<acapture::CAudioDriver>(fifo);
        driverOutput_ = std::make_shared<CAudioOutput>("Kestrava", *driver_);
        broadcast_ = std::make_shared<FakeBroadcast>();
        kestrava::GetAudioRoutes().SetDriverOutput(driverOutput_);
        kestrava::GetAudioRoutes().SetBroadcaster(broadcast_);
    }
    void TearDown() override {
        kestrava::GetAudioRoutes().Stop();
        kestrava::GetAudioRoutes().SetDriverOutput(nullptr);
        kestrava::GetAudioRoutes().SetBroadcaster(nullptr);
        driverOutput_.reset();
        close(reader_);
        ScratchTest::TearDown();
    }
    size_t DriverBytes() {
        char buffer[65536];
        size_t total = 0;
        ssize_t n;
        while ((n = read(reader_, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
        return total;
    }

    kvtest::SceneFakes fakes_;
    int reader_ = -1;
    std::unique_ptr<acapture::CAudioDriver> driver_;
    std::shared_ptr<CAudioOutput> driverOutput_;
    std::shared_ptr<FakeBroadcast> broadcast_;
    std::vector<int16_t> samples_ = std::vector<int16_t>(2048, 7);
};

}  // namespace

TEST_F(SceneTest, BlocksReachTheOutputsTheStateAllows) {
    CScene scene;
    AudioBlock block{2, 2, 2048, samples_.data()};
    auto send = [&](uint32_t kind, AudioBlock* b) { return scene.audioContext->Notify(kind, b); };

    // Levels reach nothing.
    scene.monitor = true;
    send(1, &block);
    EXPECT_EQ(scene.speakerOutput.WriteIndex(), 0u);
    // Before the application runs: the speakers only.
    send(0, &block);
    EXPECT_EQ(scene.speakerOutput.WriteIndex(), 1u);
    EXPECT_EQ(DriverBytes(), 0u);
    // Running, nothing streamed: speakers and driver.
    kestrava::GetAudioRoutes().Start(platform::sys::MonotonicNs());
    send(0, &block);
    EXPECT_EQ(scene.speakerOutput.WriteIndex(), 2u);
    EXPECT_EQ(DriverBytes(), 4096u);
    EXPECT_TRUE(broadcast_->pushedBytes.empty());
    // Monitor off, recording: driver and broadcaster.
    scene.monitor = false;
    broadcast_->recording = true;
    send(0, &block);
    EXPECT_EQ(scene.speakerOutput.WriteIndex(), 2u);
    EXPECT_EQ(DriverBytes(), 4096u);
    EXPECT_EQ(broadcast_->pushedBytes, std::vector<uint32_t>{4096});
    EXPECT_GE(broadcast_->lastTimeMs, 0);
    // A block of another format goes to the speakers only.
    scene.monitor = true;
    AudioBlock mono{1, 2, 2048, samples_.data()};
    send(0, &mono);
    EXPECT_EQ(scene.speakerOutput.WriteIndex(), 3u);
    EXPECT_EQ(DriverBytes(), 0u);
    EXPECT_EQ(broadcast_->pushedBytes.size(), 1u);
    // The broadcaster goes away while the scene keeps mixing.
    kestrava::GetAudioRoutes().SetBroadcaster(nullptr);
    send(0, &block);
    EXPECT_EQ(broadcast_->pushedBytes.size(), 1u);
    EXPECT_EQ(DriverBytes(), 4096u);
}

TEST_F(SceneTest, ConstructionAndDestructionFollowTheContexts) {
    {
        CScene scene;
        EXPECT_EQ(scene.name, "Scene");
        EXPECT_EQ(scene.id.size(), 36u);
        EXPECT_FALSE(scene.monitor);
        EXPECT_FALSE(scene.audioContext->isActive());
        EXPECT_TRUE(Logged("Setting default canvas size to 1280x720"));
        EXPECT_TRUE(Logged("Setting audio callback"));
    }
    ASSERT_EQ(fakes_.videos.size(), 1u);
    EXPECT_EQ(fakes_.videos[0]->calls,
              (std::vector<std::string>{"size 1280x720", "off", "clear sources", "clear renderers", "delete"}));
    // Without a video side there is no canvas yet; the scene still mixes.
    kestrava::SetSceneVideoFactory(nullptr);
    CScene bare;
    EXPECT_EQ(bare.videoContext, nullptr);
    EXPECT_TRUE(Logged("No canvas exists yet"));
    EXPECT_NE(bare.audioContext, nullptr);
}
