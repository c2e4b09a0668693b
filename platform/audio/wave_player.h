#pragma once
// Short sounds (the snapshot's shutter) played on the default output without waiting for them.
// Play hands the sound to a thread of its own and returns at once; a new sound cuts off one that
// still plays. Without a sound server nothing plays and nothing is reported.
//
//   platform::audio::WavePlayer player;           // lives as long as its sounds may play
//   player.Play(platform::sys::FindResource("SHUTTER_SOUND", "WAVE"));
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sys/thread.h"

namespace platform::audio {

// The samples of a RIFF WAVE file in the backend's format (PCM, 16-bit, stereo, 44100 Hz);
// empty for anything else or a damaged file.
std::vector<uint8_t> WaveSamples(std::span<const uint8_t> wave);

class WavePlayer {
public:
    WavePlayer() = default;
    ~WavePlayer();  // ends a sound still playing (bounded)
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    // False, playing nothing, when the file is not in the backend's format. Any thread, one
    // caller at a time.
    bool Play(std::span<const uint8_t> wave);

private:
    platform::sys::Thread thread_;
};

}  // namespace platform::audio
