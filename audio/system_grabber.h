#pragma once
// Captures what the computer plays (the default output's monitor) as float stereo at the
// device's own rate (the sound server mixes a surround output down), converts it to 44100 Hz
// 16-bit stereo and pushes it into the scene's mixer under its own track id. One capture thread
// per running source reads the stream about every 10 ms; while the source is paused the thread
// reads nothing and the stream keeps what plays meanwhile, which is pushed after resumeSource.
// When the output goes away or is replaced (another device, a new rate or layout), the thread
// opens the default output's monitor again, trying every kReopenStepMs until it can or the
// source stops. A start that cannot open it at all (no server) ends the thread quietly and
// removes the track; isRunning then answers false and start may start it again. Operations are
// called from one thread at a time (the application's).
#include <atomic>
#include <memory>

#include "audio/system_audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/sys/thread.h"

namespace acapture {

class CAMixer;
class CSampleConverter;
class ICaptureContext;

class CSystemGrabber : public ISystemAudio {
public:
    static constexpr uint32_t kReadPeriodMs = 10;
    static constexpr uint32_t kPausedStepMs = 50;
    static constexpr uint32_t kBacklogMs = 2000;
    static constexpr uint32_t kStopTimeoutMs = 3000;
    static constexpr uint32_t kReopenStepMs = 1000;

    // Throws CKVExcept when the context has no mixer.
    explicit CSystemGrabber(ICaptureContext* context);
    ~CSystemGrabber() override;

    // The mixer's volume of the own track becomes percent x 0.01.
    void setVolume(int32_t percent) override;
    // Nothing when running; throws CKVExcept when the thread cannot be made.
    void start() override;
    // Waits up to kStopTimeoutMs for the thread, then logs and leaves it to end alone.
    void stop() override;
    void pauseSource() override { state_->paused = true; }
    void resumeSource() override { state_->paused = false; }
    bool isRunning() override { return thread_.Joinable() && !thread_.Finished(); }
    bool isPaused() override { return state_->paused; }

    int32_t getChannels() const override { return state_->channels; }
    int32_t getSampleRate() const override { return state_->rate; }
    int32_t getBitsPerSample() const override { return state_->bits; }
    void setChannels(int32_t channels) override { state_->channels = channels; }
    void setSampleRate(int32_t rate) override { state_->rate = rate; }
    void setBitsPerSample(int32_t bits) override { state_->bits = bits; }

private:
    // What the capture thread touches, shared with it so that a thread left to end alone after
    // a stop time-out never reaches a destroyed source.
    struct State {
        CAMixer* mixer = nullptr;
        int32_t track = -1;
        std::atomic<bool> paused{false};
        std::atomic<int32_t> channels{0};
        std::atomic<int32_t> rate{0};
        std::atomic<int32_t> bits{0};
    };
    static void capture(const platform::sys::StopToken& stop, State& state);
    // Opens the default output's monitor, stores its format and sets the converter up for it;
    // null when either fails.
    static std::unique_ptr<platform::audio::IDeviceCapture> open(State& state, CSampleConverter& converter);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    platform::sys::Thread thread_;
};

}  // namespace acapture
