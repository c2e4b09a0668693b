#pragma once
// A system-audio source: a capture source of what the computer itself plays, which reports the
// format of the stream it captures.
#include <cstdint>

#include "audio/capture_source.h"

namespace acapture {

class ISystemAudio : public ICaptureSource {
public:
    ISystemAudio() : ICaptureSource(kSystemAudioSource) {}

    // The captured stream's format: the device's own channels and rate, read as 16-bit samples.
    virtual int32_t getChannels() const = 0;
    virtual int32_t getSampleRate() const = 0;
    virtual int32_t getBitsPerSample() const = 0;
    // Stored only: the next start overwrites them with the device's format.
    virtual void setChannels(int32_t channels) = 0;
    virtual void setSampleRate(int32_t rate) = 0;
    virtual void setBitsPerSample(int32_t bits) = 0;
};

}  // namespace acapture
