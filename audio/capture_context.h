#pragma once
// What a scene's audio context offers: its sources, its mixer, the device list, source creation
// and activation. Mixed blocks (kind 0, an AudioBlock) and levels (kind 1, an AudioLevelInfo)
// reach the owner through the informer's first callback.
#include <cstdint>

#include "audio/amixer.h"
#include "audio/audio_input.h"
#include "audio/audio_sources.h"
#include "base/informer.h"

namespace acapture {

enum : uint32_t { kAudioEventBlock = 0, kAudioEventLevel = 1 };

class ICaptureContext : public capture::IInformer {
public:
    virtual void release() { delete this; }
    virtual CAudioSources* getSources() { return sources_.get(); }
    virtual CAMixer* getMixer() { return mixer_.get(); }
    virtual IAudioInputs* getInputs(bool refresh) = 0;
    virtual ICaptureSource* createSource(int32_t type) = 0;
    virtual void setActive(bool active) = 0;
    virtual bool isActive() = 0;

protected:
    std::unique_ptr<CAudioSources> sources_;
    std::unique_ptr<CAMixer> mixer_;
    std::unique_ptr<IAudioInputs> inputs_;
    bool active_ = false;
};

}  // namespace acapture
