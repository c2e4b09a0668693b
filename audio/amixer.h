#pragma once
// A scene's audio mixer: producers push 16-bit stereo 44100 Hz PCM under track ids; one thread
// takes equal amounts from every track, sums them by volume and hands one 2048-sample block to
// the block callback every 23.22 ms. Tracks keep at most 10 s; while a track is short the mixer
// emits silence and remembers it as debt, which it later repays by dropping backlog.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/mixer_track.h"
#include "base/auto_lock.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"

namespace acapture {

class CAMixer : public IAudioMixer {
public:
    using BlockCallback = uint8_t (*)(const int16_t* samples, uint64_t count, void* context);
    using LevelCallback = uint8_t (*)(const AudioLevelInfo* info, void* context);

    static constexpr uint64_t kBlockSamples = 2048;
    static constexpr size_t kBlockBytes = kBlockSamples * 2;
    static constexpr size_t kMaxTrackBytes = 1764000;  // 10 s
    static constexpr double kBlockPeriodMs = (kBlockSamples / 2) * 1000.0 / 44100;
    static constexpr uint32_t kStopTimeoutMs = 3000;

    // What the mixer thread keeps for itself; a caller that steps the mixer by hand keeps one.
    struct StepState {
        StepState();
        uint64_t emitted = 0;  // blocks emitted so far
        uint64_t debt = 0;     // silent blocks emitted for short tracks, not yet repaid
        std::vector<int16_t> work;
        std::vector<int32_t> sums;
    };

    explicit CAMixer(platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CAMixer() override;
    CAMixer(const CAMixer&) = delete;
    CAMixer& operator=(const CAMixer&) = delete;

    // Set by the owner before the mixer starts.
    void setBlockCallback(BlockCallback callback, void* context);
    void setLevelCallback(LevelCallback callback, void* context);

    void startMixing();
    // Ends the thread within kStopTimeoutMs; a thread that does not end is left to finish alone.
    void stopMixing();
    bool isMixing() const;

    // Marks the mixer running without its thread; the caller then drives mixStep itself.
    void startManual();
    // One pass of the mixer thread without its pacing; returns the number of blocks emitted.
    int mixStep(StepState& state);

    void setUserValue(int32_t value) override;
    void setMuteAll(bool muted) override;
    bool isMuteAll() override;
    bool setVolume(int32_t track, float volume) override;
    float getVolume(int32_t track) override;
    void setMuted(int32_t track, bool muted) override;
    void removeTrack(int32_t track) override;
    bool pushSamples(int32_t track, const void* data, size_t bytes, const AudioLevelInfo* info,
                     bool invert) override;

    // Level of pushed samples in decibels (0 for fewer than one sample).
    static float levelOf(const void* data, size_t bytes);

private:
    // Everything the thread touches, shared with it so that a thread left running after a
    // time-out never reaches freed memory.
    struct Core {
        platform::sys::IClock* clock;
        BlockCallback blockCallback = nullptr;
        void* blockContext = nullptr;
        LevelCallback levelCallback = nullptr;
        void* levelContext = nullptr;
        std::atomic<bool> running{false};
        std::atomic<bool> muteAll{false};
        CriticalSection lock;
        std::map<int32_t, CMixerTrack> tracks;
        std::map<int32_t, float> volumes;

        int step(StepState& state, const platform::sys::StopToken* stop);
        void mixBlock(StepState& state);
        void consumeUnmuted(size_t bytes);
        void emit(StepState& state);
        void run(const platform::sys::StopToken& stop);
    };

    std::shared_ptr<Core> core_;
    platform::sys::Thread thread_;
};

}  // namespace acapture
