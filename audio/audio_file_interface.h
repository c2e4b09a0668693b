#pragma once
// An audio-file source: a capture source that plays a media file's sound, always delivered as
// 2 channels, 44100 Hz, 16 bits.
#include <atomic>
#include <cstdint>
#include <string>

#include "audio/capture_source.h"

namespace acapture {

class IAudioFile : public ICaptureSource {
public:
    IAudioFile() : ICaptureSource(kAudioFileSource) {}

    virtual const std::string& getPath() const { return path_; }
    virtual int32_t getChannels() const { return channels_; }
    virtual int32_t getSampleRate() const { return sampleRate_; }
    virtual int32_t getBitsPerSample() const { return bitsPerSample_; }
    // The file's duration in milliseconds; 0 until the reader has opened the file.
    virtual int64_t getDuration() const = 0;
    // Nothing sets it: 0.
    virtual int64_t getReserved() const = 0;
    virtual bool getLoop() const { return loop_; }

    virtual void setPath(const char* path) = 0;
    // Takes effect after the reader's next packet, also when given before start.
    virtual void seek(int64_t milliseconds) = 0;
    // Stored for the application's playback flags; playback always starts over at the end.
    virtual void setLoop(bool loop) { loop_ = loop; }

protected:
    std::string path_;
    int32_t channels_ = 2;
    int32_t sampleRate_ = 44100;
    int32_t bitsPerSample_ = 16;
    std::atomic<bool> loop_{false};
};

}  // namespace acapture
