/*
 * Checks how an audio context creates and numbers its sources, lists the input devices and hands
 * audio events to a single callback. Most tests share a fixture that fills a fake server with
 * devices before it builds the context, so no real audio hardware is involved. Activating the
 * context sets the mixer running, and its blocks then reach the callback until the context is
 * deactivated. The equality test needs no context and works on records it builds itself.
 */
#include "audio/audio_context.h"
#include "base/kv_except.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_test_support.h"
#include "audio/audio_file.h"
#include "audio/audio_track.h"
#include "audio/mike_grabber.h"
#include "audio/system_grabber.h"
#include "tests/tools/wait_for.h"

using namespace acapture;

namespace {

// The server is declared before the context and so is destroyed after it. The context is built in
// the constructor's body, once the device list is in place.
class AudioContextTest : public ::testing::Test {
protected:
    AudioContextTest() {
        // Order matters: the tests expect a device's position in this list as its id. The entries
        // at positions 1 and 3 are the ones the input list has to leave out.
        server.backend->SetDevices({{"Mic A", "alsa_input.a"},
                                    {"Kestrava Virtual Microphone", "kv_vmic"},
                                    {"Mic B", "alsa_input.b"},
                                    {"Monitor of brovix_41_2", "brovix_41_2.monitor", "brovix_41_2"},
                                    {"Monitor of Speakers", "alsa_output.c.monitor", "alsa_output.c"}});
        context = std::make_unique<CAudioContext>();
    }
    audiotest::FakeServer server;
    std::unique_ptr<CAudioContext> context;
};

TEST_F(AudioContextTest, SourcesAreNumberedByOneCounterWhateverTheirType) {
    ICaptureSource* track = context->createSource(kAudioTrackSource);
    ICaptureSource* mic = context->createSource(kMicrophoneSource);
    ICaptureSource* system = context->createSource(kSystemAudioSource);
    ICaptureSource* file = context->createSource(kAudioFileSource);
    ASSERT_TRUE(track && mic && system && file);
    // Only this bit of the first id is fixed; the other ids are checked relative to it, so the
    // counter's starting value doesn't matter.
    EXPECT_EQ(track->getTrackId() & 0x4000, 0x4000);
    EXPECT_EQ(mic->getTrackId(), track->getTrackId() + 1);
    EXPECT_EQ(system->getTrackId(), track->getTrackId() + 2);
    EXPECT_EQ(file->getTrackId(), track->getTrackId() + 3);
    EXPECT_EQ(track->getType(), kAudioTrackSource);
    EXPECT_EQ(mic->getType(), kMicrophoneSource);
    EXPECT_NE(dynamic_cast<CSystemGrabber*>(system), nullptr);
    EXPECT_EQ(system->getType(), kSystemAudioSource);
    EXPECT_NE(dynamic_cast<CAudioFile*>(file), nullptr);
    EXPECT_EQ(file->getType(), kAudioFileSource);
    EXPECT_EQ(context->getSources()->size(), 4);
    // An unknown type gives null and must not leave an entry behind, so the list still holds four
    // sources.
    EXPECT_EQ(context->createSource(0x1234), nullptr);
    EXPECT_EQ(context->getSources()->size(), 4);
    EXPECT_TRUE(track->getName().empty());
    EXPECT_FALSE(mic->isRunning());
    EXPECT_FALSE(system->isRunning());
    EXPECT_FALSE(file->isRunning());
}

TEST_F(AudioContextTest, InputListSkipsOurOwnDevicesButKeepsTheirPositions) {
    IAudioInputs* inputs = context->getInputs(false);
    ASSERT_EQ(inputs->size(), 3);
    EXPECT_EQ(inputs->at(0)->getName(), "Mic A");
    EXPECT_EQ(inputs->at(0)->getId(), "0");
    EXPECT_EQ(inputs->at(1)->getName(), "Mic B");
    // The display name is the server's technical device name, while getName() gives the readable
    // one.
    EXPECT_EQ(inputs->at(1)->getDisplayName(), "alsa_input.b");
    // Second in the filtered list but third on the server, so the id is "2" and not "1".
    EXPECT_EQ(inputs->at(1)->getId(), "2");
    EXPECT_EQ(inputs->at(1)->getCapabilities().size(), 0);
    // A monitor is an input under the server's name for it; a page sink's is ours.
    EXPECT_EQ(inputs->at(2)->getName(), "Monitor of Speakers");
    EXPECT_EQ(inputs->at(2)->getDisplayName(), "alsa_output.c.monitor");
    EXPECT_EQ(inputs->at(2)->getId(), "4");
}

TEST_F(AudioContextTest, InputListIsEnumeratedAgainWhenEmptyOrAsked) {
    server.backend->SetDevices({});
    EXPECT_EQ(context->getInputs(true)->size(), 0);
    server.backend->SetDevices({{"Mic C", "c"}});
    EXPECT_EQ(context->getInputs(false)->size(), 1);  // empty list: enumerated again
    server.backend->SetDevices({{"Mic C", "c"}, {"Mic D", "d"}});
    // The list already holds one device, so it is reused and the new Mic D stays unseen until a
    // refresh is asked for.
    EXPECT_EQ(context->getInputs(false)->size(), 1);
    EXPECT_EQ(context->getInputs(true)->size(), 2);
}

TEST(AudioRecordsTest, EqualityOfSourcesAndInputs) {
    CAudioTrack track;
    track.setName("Desk");
    CAudioTrack sameName;
    sameName.setName("Desk");
    EXPECT_TRUE(track.isEqual(sameName));
    // A null name is accepted and stored as an empty one.
    sameName.setName(nullptr);
    EXPECT_TRUE(sameName.getName().empty());
    EXPECT_FALSE(track.isEqual(sameName));

    // The first and third share the display name "x" and still differ, so that field doesn't
    // decide.
    IAudioInput byName("Mic", "x", ""), byNameToo("Mic", "y", "7"), other("Other", "x", "");
    EXPECT_TRUE(byName.isEqual(byNameToo));  // no id here: names decide
    EXPECT_FALSE(byName.isEqual(other));
    // With ids on both sides, the ids decide: "3" equals "3" despite different names, and "3"
    // differs from "7" although both are called "Mic".
    IAudioInput withId("Mic", "x", "3"), sameId("Else", "z", "3");
    EXPECT_TRUE(withId.isEqual(sameId));
    EXPECT_FALSE(withId.isEqual(byNameToo));
}

TEST_F(AudioContextTest, MicrophoneAndAudioFileOfOneNameDiffer) {
    ICaptureSource* mic = context->createSource(kMicrophoneSource);
    ICaptureSource* track = context->createSource(kAudioTrackSource);
    mic->setName("Same");
    track->setName("Same");
    // Two plain tracks of one name are equal, as the test above shows; a microphone and a track
    // are not.
    EXPECT_FALSE(mic->isEqual(*track));
}

TEST_F(AudioContextTest, InformerWithoutCallbackRaisesNothing) {
    AudioBlock block{2, 2, 0, nullptr};
    EXPECT_EQ(context->Notify(kAudioEventBlock, &block), 0);
}

TEST_F(AudioContextTest, ActiveContextReportsBlocksThroughTheInformer) {
    // Atomic because the callback runs on the mixer's thread while the test thread polls the
    // count.
    struct Seen {
        std::atomic<int> blocks{0};
        std::atomic<bool> wellFormed{true};
    } seen;
    context->SetCallback(
        [](uint32_t kind, void* payload, void* c) -> int64_t {
            auto* s = static_cast<Seen*>(c);
            // Level events arrive through the same callback with another payload type, so the kind
            // has to be checked before the cast.
            if (kind != kAudioEventBlock) return 0;
            auto* block = static_cast<AudioBlock*>(payload);
            // The sample count covers both channels: 2048 samples are 1024 stereo frames, or 4096
            // bytes.
            if (block->channels != 2 || block->bytesPerSample != 2 || block->sampleCount != 2048)
                s->wellFormed = false;
            ++s->blocks;
            return 1;
        },
        &seen);
    // Nothing is ever pushed for this track; the mixer emits silent blocks at its normal pace,
    // which is enough to count.
    context->createSource(kAudioTrackSource);
    context->setActive(true);
    EXPECT_TRUE(context->isActive());
    // An EXPECT and not an ASSERT, so that a timeout still reaches the deactivation below.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return seen.blocks.load() >= 5; }));
    // The callback writes to a local variable, while the context belongs to the fixture and
    // outlives it. The mixer therefore has to stop before this function returns.
    context->setActive(false);
    EXPECT_FALSE(context->isActive());
    EXPECT_FALSE(context->getMixer()->isMixing());
    EXPECT_GE(seen.blocks.load(), 5);
    EXPECT_TRUE(seen.wellFormed.load());
}

// An audio file without a path refuses to start (a microphone whose device is missing starts and
// captures nothing).
TEST_F(AudioContextTest, SourceThatFailsToStartLeavesTheMixerStopped) {
    context->createSource(kAudioFileSource);
    // The source's exception passes through setActive() to the caller, and the mixer must not be
    // left running behind it.
    EXPECT_THROW(context->setActive(true), CKVExcept);
    EXPECT_FALSE(context->getMixer()->isMixing());
}

}  // namespace
