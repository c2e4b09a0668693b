/*
 * Declares sample input, volume and mute by track number, plus a mixer-wide mute and a user value,
 * for an implementation to supply.
 */
#pragma once
// The interface through which producers and the application reach a scene's mixer.
#include <cstddef>
#include <cstdint>

#include "audio/audio_block.h"

namespace acapture {

class IAudioMixer {
public:
    virtual ~IAudioMixer() = default;
    virtual int32_t getUserValue() { return userValue_; }
    virtual void setUserValue(int32_t value) = 0;
    virtual void setMuteAll(bool muted) = 0;
    virtual bool isMuteAll() = 0;
    virtual bool setVolume(int32_t track, float volume) = 0;
    virtual float getVolume(int32_t track) = 0;
    virtual void setMuted(int32_t track, bool muted) = 0;
    virtual void removeTrack(int32_t track) = 0;
    virtual bool pushSamples(int32_t track, const void* data, size_t bytes, const AudioLevelInfo* info,
                             bool invert) = 0;

protected:
    // The base getUserValue reads this field, so a setUserValue that stores elsewhere must come
    // with its own getter.
    int32_t userValue_ = 0;
};

}  // namespace acapture
