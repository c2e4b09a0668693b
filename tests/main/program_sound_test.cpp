// The program's sound as other programs get it, on the private sound server: the virtual
// microphone that "/install" loads carries the active scene's mix at the level of its mixer row
// (heard with parec), and the sound of a surround output reaches a recording (read back with
// ffmpeg).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/media_test_support.h"
#include "tests/audio/pulse_test_support.h"
#include "tests/main/program_in_process.h"

namespace {

using namespace std::chrono_literals;
using kvtest::OnGui;

constexpr const char* kVirtualMicrophone = "kestrava_mixer";  // the source "/install" loads
constexpr double kToneLevel = 16384;  // the microphone's tone, at half scale

// What a recording program hears on the virtual microphone over a span of time.
struct Heard {
    std::vector<int16_t> samples;  // stereo, 16-bit, 44100 Hz
    double bytesPerSecond = 0;

    int16_t Peak() const {
        int peak = 0;
        for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return static_cast<int16_t>(std::min(peak, 32767));
    }
    double Frequency() const { return audiotest::ToneFrequency(samples, 0, 0, samples.size() / 2); }
};

// Records the virtual microphone with parec: what comes in the first `settle` goes (what the
// pipe held from before), then `span` of it is kept and timed.
Heard Listen(std::chrono::milliseconds settle, std::chrono::milliseconds span) {
    Heard heard;
    int fds[2];
    if (pipe(fds) != 0) return heard;
    const pid_t parec = audiotest::Spawn({"parec", "-d", kVirtualMicrophone, "--raw", "--format=s16le",
                                          "--rate=44100", "--channels=2", "--latency-msec=20"},
                                         fds[1]);
    close(fds[1]);
    std::string bytes;
    const auto start = std::chrono::steady_clock::now();
    auto keptFrom = start + settle;
    bool keeping = false;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < keptFrom + span) {
        pollfd ready{fds[0], POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        if (!keeping && std::chrono::steady_clock::now() >= keptFrom) {
            keeping = true;
            keptFrom = std::chrono::steady_clock::now();
        }
        if (keeping) bytes.append(buffer, static_cast<size_t>(n));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - keptFrom).count();
    if (parec > 0) {
        kill(parec, SIGTERM);
        waitpid(parec, nullptr, 0);
    }
    close(fds[0]);
    heard.bytesPerSecond = static_cast<double>(bytes.size()) / seconds;
    heard.samples.resize(bytes.size() / 2);
    std::copy_n(bytes.data(), heard.samples.size() * 2, reinterpret_cast<char*>(heard.samples.data()));
    return heard;
}

// A microphone of the sound server that hears a 440 Hz tone at half scale: a pipe source fed in
// real time by ffmpeg in steps of 1024 frames, as a sound card delivers its periods. (Fed in
// bigger bursts, the mixer passes the bursts on, and what does not fit the virtual microphone's
// pipe is dropped.)
class ToneMicrophone {
public:
    explicit ToneMicrophone(const std::string& name)
        : source_(name, folder_.path / "tone", "Tone_" + name),
          feeder_(audiotest::Spawn({"ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                                    "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:n=1024:d=120",
                                    "-flush_packets", "1", "-f", "s16le", "-y",
                                    (folder_.path / "tone").string()})) {}
    ~ToneMicrophone() {
        if (feeder_ > 0) {
            kill(feeder_, SIGTERM);
            waitpid(feeder_, nullptr, 0);
        }
    }
    bool Loaded() const { return source_.Loaded() && feeder_ > 0; }
    const std::string& Name() const { return source_.Name(); }

private:
    audiotest::TempFolder folder_;
    audiotest::PipeSource source_;
    pid_t feeder_;
};

class ProgramSound : public kvtest::ProgramInProcess {
protected:
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
        // The virtual microphone as "/install" loads it, before the program looks for it.
        const std::string installed = audiotest::Run({KV_DEVCON, "install", "package.inf", "KestravaAudio"});
        ASSERT_TRUE(installed.empty()) << installed;
        ASSERT_TRUE(Unloads().size() == 1) << "no virtual microphone";
        ProgramInProcess::SetUp();
    }
    void TearDown() override {
        ProgramInProcess::TearDown();
        for (const std::string& module : Unloads()) audiotest::Run({"pactl", "unload-module", module});
    }
    // The modules of the virtual microphone.
    static std::vector<std::string> Unloads() {
        std::vector<std::string> modules;
        for (const auto& row : audiotest::ShortList("modules"))
            if (row.size() > 2 && row[2].find(std::string("source_name=") + kVirtualMicrophone) != std::string::npos)
                modules.push_back(row[0]);
        return modules;
    }

    int64_t Action(uint32_t code, void* record) {
        int64_t result = 0;
        OnGui([&] { result = ui::g_view->DoAction(code, record); });
        return result;
    }
    int64_t Command(uint32_t code, void* record) {
        int64_t result = 0;
        OnGui([&] { result = ui::g_view->DoCommand(code, record); });
        return result;
    }
    // The active scene's mixer row of the audio source whose path is `path`; kind 0 when none.
    SourceDesc Row(const std::string& path) {
        std::vector<SourceDesc> rows;
        Command(kestrava::CMD_LIST_SCENE_AUDIO, &rows);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const SourceDesc& r) { return r.path == path; });
        return row == rows.end() ? SourceDesc{} : *row;
    }
    // Adds the server's source as a microphone of the active scene, as the input dialog does.
    SourceDesc AddMicrophone(const std::string& device) {
        std::vector<SourceDesc> inputs;
        Command(kestrava::CMD_ENUM_AUDIO_INPUTS, &inputs);
        const auto input =
            std::find_if(inputs.begin(), inputs.end(), [&](const SourceDesc& r) { return r.path == device; });
        if (input == inputs.end()) return {};
        SourceDesc record = *input;
        Action(kestrava::ACTION_ADD_AUDIO_INPUT, &record);
        return Row(device);
    }

    std::string unique_ = std::to_string(getpid());
};

TEST_F(ProgramSound, VirtualMicrophoneCarriesTheSceneAtItsMixerRowsLevel) {
    ToneMicrophone tone("kv_tone_" + unique_);
    ASSERT_TRUE(tone.Loaded());
    SourceDesc row = AddMicrophone(tone.Name());
    ASSERT_EQ(row.kind, kSourceMicrophone);

    struct Case {
        float volume;
        bool muted;
    };
    for (const Case& c : {Case{1.0f, false}, Case{0.5f, false}, Case{0.5f, true}}) {
        SCOPED_TRACE(std::to_string(c.volume) + (c.muted ? " muted" : ""));
        row.volume = c.volume;
        row.flags = c.muted ? static_cast<uint32_t>(kSourceFlagMuted) : 0u;
        Command(c.muted ? kestrava::CMD_SET_TRACK_MUTE : kestrava::CMD_SET_TRACK_VOLUME, &row);
        const Heard heard = Listen(1000ms, 2000ms);
        // One 4096-byte block every 23.22 ms.
        EXPECT_NEAR(heard.bytesPerSecond, 176400.0, 17640.0);
        if (c.muted) {
            EXPECT_LT(heard.Peak(), 8) << "a muted row is heard";
            continue;
        }
        EXPECT_NEAR(heard.Peak(), kToneLevel * c.volume, kToneLevel * 0.05);
        EXPECT_NEAR(heard.Frequency(), 440.0, 5.0);
    }

    // A scene added later feeds the virtual microphone as well once it is the active one.
    Action(kestrava::ACTION_ADD_SCENE, nullptr);
    int32_t second = 1;
    Action(kestrava::ACTION_ACTIVATE_SCENE, &second);
    ASSERT_EQ(AddMicrophone(tone.Name()).kind, kSourceMicrophone);
    const Heard heard = Listen(1000ms, 1000ms);
    EXPECT_NEAR(heard.Peak(), kToneLevel, kToneLevel * 0.05);
    EXPECT_NEAR(heard.Frequency(), 440.0, 5.0);
}

// A 5.1 output as the default: what plays on it is recorded through the system-audio source.
TEST_F(ProgramSound, SystemAudioOfASurroundOutputReachesTheRecording) {
    audiotest::NullSink surround("kv_surround_" + unique_, {"rate=48000", "channels=6"});
    ASSERT_TRUE(surround.Loaded());
    audiotest::DefaultSink asDefault(surround.Name());
    SourceDesc system;
    system.kind = kSourceSystemAudio;
    system.name = "System Audio";
    Action(kestrava::ACTION_ADD_AUDIO_INPUT, &system);

    const std::filesystem::path tone = home_.Root() / "tone.f32";
    ASSERT_TRUE(audiotest::MakeMedia({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=4",
                                      "-f", "f32le"},
                                     tone));
    int32_t on = 1;
    Command(kestrava::CMD_SET_RECORDING, &on);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return kvtest::LogText().find("Starting file recorder: ") != std::string::npos; }, 10s));
    audiotest::Run({"pacat", "--playback", "--raw", "--device=" + surround.Name(), "--format=float32le",
                    "--rate=48000", "--channels=2", tone.string()});
    int32_t off = 0;
    Command(kestrava::CMD_SET_RECORDING, &off);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return kvtest::LogText().find("Streaming finished") != std::string::npos; }, 20s));

    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(app_->GetRecordingFolder()))
        if (entry.path().extension() == ".mp4") file = entry.path();
    ASSERT_FALSE(file.empty());
    const std::vector<int16_t> sound = audiotest::DecodeWithFfmpeg(file);
    // The tone's middle second, well inside the recording.
    ASSERT_GT(sound.size(), 2u * 44100 * 3);
    std::vector<int16_t> middle(sound.begin() + 2 * 44100, sound.begin() + 2 * 44100 * 2);
    int peak = 0;
    for (int16_t s : middle) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 4000) << "the tone is not in the recording";
    EXPECT_NEAR(audiotest::ToneFrequency(middle, 0, 0, 44100), 1000.0, 10.0);
    EXPECT_NEAR(audiotest::ToneFrequency(middle, 1, 0, 44100), 1000.0, 10.0);
}

}  // namespace
