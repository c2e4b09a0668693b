// The microphone as the user adds it, against the private sound server: a pipe source is listed
// by command 15, added by action 11, and what is written into its pipe reaches the scene's mixer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app_fixture.h"
#include "audio/audio_context.h"
#include "base/protocol/codes.h"
#include "platform/audio/pulse_backend.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/pulse_test_support.h"

using namespace kestrava;

namespace {

// Swaps the fake sound server AppFixture installs for the PulseAudio backend and follows one
// microphone from the device list to the mixer's level reports. The base constructor runs first,
// so the SetBackend call here wins, and the base destructor clears it once the application object
// is gone. The test thread adds the source and writes sound into its pipe, while MicrophoneLevels
// counts reports on the mixer's thread under a mutex that both sides take.
struct MicrophonePulseFixture : kvtest::AppFixture {
    MicrophonePulseFixture() { platform::audio::SetBackend(std::make_shared<platform::audio::PulseBackend>()); }
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
    }
    std::vector<SourceDesc> Inputs() {
        std::vector<SourceDesc> list;
        Command(CMD_ENUM_AUDIO_INPUTS, &list);
        return list;
    }

    audiotest::TempFolder folder;
    // The process id keeps the source names of two test processes on one server apart.
    std::string unique = std::to_string(getpid());
};

// Counts the mixer's level reports of one microphone, on the mixer's thread.
struct MicrophoneLevels {
    static int64_t OnEvent(uint32_t kind, void* payload, void* context) {
        auto* self = static_cast<MicrophoneLevels*>(context);
        // Other event kinds leave before the payload is read as an AudioLevelInfo.
        if (kind != acapture::kAudioEventLevel) return 1;
        const auto* info = static_cast<AudioLevelInfo*>(payload);
        std::lock_guard<std::mutex> guard(self->mutex);
        // The null check comes first because comparing a std::string with a null pointer is
        // undefined.
        if (info->kind == 1 && info->name && self->name == info->name) ++self->reports;
        return 1;
    }
    int Reports() {
        std::lock_guard<std::mutex> guard(mutex);
        return reports;
    }
    std::mutex mutex;
    // Set before the callback is registered and not changed afterwards.
    std::string name;
    int reports = 0;
};

TEST_F(MicrophonePulseFixture, AMicrophoneChosenFromTheListRecordsItsDeviceIntoTheScene) {
    audiotest::PipeSource first("kv_app_mic_a_" + unique, folder.path / "a", "FirstMic" + unique);
    audiotest::PipeSource second("kv_app_mic_b_" + unique, folder.path / "b", "SecondMic" + unique);
    ASSERT_TRUE(first.Loaded() && second.Loaded());
    const std::vector<SourceDesc> inputs = Inputs();
    // Matched by server name, so the position in the list does not matter.
    const auto chosen = std::find_if(inputs.begin(), inputs.end(),
                                     [&](const SourceDesc& input) { return input.path == second.Name(); });
    ASSERT_NE(chosen, inputs.end());
    EXPECT_EQ(chosen->name, "SecondMic" + unique);
    EXPECT_EQ(chosen->kind, kSourceMicrophone);

    acapture::CAudioContext& context = *Project().GetActiveScene()->audioContext;
    MicrophoneLevels levels;
    levels.name = chosen->name;
    context.SetCallback(&MicrophoneLevels::OnEvent, &levels);
    context.setActive(true);
    SourceDesc record = *chosen;
    Action(ACTION_ADD_AUDIO_INPUT, &record);
    std::vector<SourceDesc> listed;
    Command(CMD_LIST_SCENE_AUDIO, &listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, second.Name());

    // Written into the chosen pipe only: its sound reaches the mixer under the microphone's name.
    const std::vector<int16_t> ramp = audiotest::NonZeroRamp(44100);
    // With O_NONBLOCK, opening a pipe that nobody reads fails at once instead of blocking, so the
    // next check also shows that the server has its end open.
    const int fd = open((folder.path / "b").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(audiotest::WriteWithin(fd, reinterpret_cast<const uint8_t*>(ramp.data()), ramp.size() * 2, 5000));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return levels.Reports() >= 10; }, std::chrono::seconds(10)));
    close(fd);
    context.setActive(false);
    // The context holds the address of the local levels, so the callback is taken out before that
    // object goes.
    context.SetCallback(nullptr, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
