#pragma once
// Plays the first audio stream of a media file into the scene's mixer under its own track id, in
// real time, starting over at the end of the file (see audio_file_reader.h for the reader
// thread). An audio file cannot be paused. Operations are called from one thread at a time (the
// application's); the reader thread runs from start until stop or a failure, after which
// isRunning answers false.
#include <memory>

#include "audio/audio_file_interface.h"
#include "audio/audio_file_reader.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"

namespace acapture {

class CAMixer;
class ICaptureContext;

class CAudioFile : public IAudioFile {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;

    // Throws CKVExcept when the context or the mixer is missing. Playback is paced on the clock.
    CAudioFile(ICaptureContext* context, CAMixer* mixer,
               platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CAudioFile() override;

    // Nothing when running. Throws CKVExcept "Can't find audio file" for an empty path or one
    // where no file exists; a file that cannot be played is found out by the reader.
    void start() override;
    // Waits up to kStopTimeoutMs for the reader, then logs and leaves it to end alone.
    void stop() override;
    void pauseSource() override {}
    void resumeSource() override {}
    bool isRunning() override { return playback_->running; }
    bool isPaused() override { return false; }

    int64_t getDuration() const override { return playback_->durationMs; }
    int64_t getReserved() const override { return 0; }
    // A null text empties the path.
    void setPath(const char* path) override { path_ = path ? path : ""; }
    void seek(int64_t milliseconds) override { playback_->seekTarget = milliseconds; }

private:
    IAudioMixer* trackMixer() const override;

    CAMixer* mixer_;
    std::shared_ptr<AudioFilePlayback> playback_ = std::make_shared<AudioFilePlayback>();
    platform::sys::Thread thread_;
};

}  // namespace acapture
