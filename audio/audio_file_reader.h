#pragma once
// The reader thread of an audio-file source: demuxes and decodes the file's first audio stream
// with FFmpeg, converts every decoded frame to the mixer's format, pushes it under the source's
// track and paces itself on the given clock so that the file plays in real time from the start
// of playback. At the end of the file it starts over; the pacing timeline runs on. Failures are
// written to the debug output and end playback.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sys/clock.h"
#include "platform/sys/thread.h"

namespace acapture {

class CAMixer;

// What the source and its reader share; the reader holds it for as long as it runs.
struct AudioFilePlayback {
    static constexpr int64_t kNoSeek = 0xFFFFFFFF;

    // Set before the reader starts and not changed while it runs.
    std::string path;
    std::string name;  // the level tag of each push
    CAMixer* mixer = nullptr;
    int32_t track = -1;
    platform::sys::IClock* clock = nullptr;

    std::atomic<bool> running{false};           // cleared by stop, and by the reader when it ends
    std::atomic<int64_t> seekTarget{kNoSeek};   // milliseconds; taken by the reader
    std::atomic<int64_t> durationMs{0};
};

// The reader thread's body; clears playback.running when it returns.
void PlayAudioFile(const platform::sys::StopToken& stop, AudioFilePlayback& playback);

}  // namespace acapture
