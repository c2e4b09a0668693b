#pragma once
// The audio-list entry for the sound of a media-file video source: it captures nothing itself;
// the application forwards the file's sound into the mixer under this entry's track id.
#include <atomic>
#include <string>

#include "audio/capture_source.h"

namespace acapture {

class CAudioTrack : public ICaptureSource {
public:
    CAudioTrack() : ICaptureSource(kAudioTrackSource) {}

    void start() override {}
    void stop() override {}
    void pauseSource() override { paused_ = true; }
    void resumeSource() override { paused_ = false; }
    bool isRunning() override { return true; }
    bool isPaused() override { return paused_; }

    // The media file's path, written by the application core.
    std::string path_;

private:
    std::atomic<bool> paused_{false};
};

}  // namespace acapture
