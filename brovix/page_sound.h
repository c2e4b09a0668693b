#pragma once
// The page's sound: each brovix process has a null sink of its own on the sound server, named
// after the process and its link, and its Chromium plays there (PULSE_SINK), so the page is
// heard by no device. The sink's monitor is read back in the link's format (signed 16-bit
// stereo, 44100 Hz) in packets of 441 frames (10 ms); the packets reach the listener while
// a stream of the page plays on the sink, between its start and its stop. Without a sound
// server the page stays silent and brovix says so once on stderr.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/audio_backend.h"
#include "platform/audio/null_sink.h"

namespace brovix {

inline constexpr int kSoundPacketFrames = 441;

class SoundListener {
public:
    virtual ~SoundListener() = default;
    virtual void SoundStarted() = 0;
    // `frames` interleaved stereo frames.
    virtual void SoundPacket(const int16_t* interleaved, int frames) = 0;
    virtual void SoundStopped() = 0;
};

// "brovix_<pid>_<connection id>".
std::string PageSinkName(pid_t pid, int32_t connectionId);
// A sink of a brovix process that no longer runs (its pid is gone or is another program now).
bool IsStalePageSink(const std::string& sinkName);
// Points the sound of every program this process starts at that sink. Before any thread starts
// (it changes the environment).
void DirectPageSoundTo(const std::string& sinkName);

class PageSound {
public:
    // Clears the sinks of dead brovix processes, loads this one's and starts reading it back.
    // False (and one stderr line) when the sound server cannot be reached or refuses.
    bool Start(const std::string& sinkName);
    // Who gets the sound from now on; null: nobody. It must outlive the sound (or be unset).
    void SetListener(SoundListener* listener);
    // Takes the sink off the server within a second at most; for the process's final step.
    void End();

private:
    void Playing(bool playing);
    void Captured(const uint8_t* bytes, size_t count);

    std::mutex lock_;  // guards listener_ and playing_; held while the listener is called
    SoundListener* listener_ = nullptr;
    bool playing_ = false;

    std::mutex sinkLock_;  // guards what follows
    std::unique_ptr<platform::audio::NullSink> sink_;
    std::unique_ptr<platform::audio::ICaptureStream> capture_;
    bool ended_ = false;
};

}  // namespace brovix
