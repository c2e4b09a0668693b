#pragma once
// The base of every audio source of a scene: name, type code, parameters, volume percent and
// the mixer track it pushes under.
#include <cstdint>
#include <string>

#include "base/collection.h"
#include "base/params.h"

namespace acapture {

class IAudioMixer;

// Type codes of the audio sources (not track ids).
enum : int32_t {
    kMicrophoneSource = 0x4000,
    kSystemAudioSource = 0x4001,
    kAudioFileSource = 0x4002,
    kAudioTrackSource = 0x4003,
};

// Audio effects have no kind yet; the list a source carries stays empty.
class IAudioEffect : public capture::ICollectable<IAudioEffect> {};
class IAudioEffects : public capture::ICollection<IAudioEffect> {};

class ICaptureSource : public capture::ICollectable<ICaptureSource> {
public:
    explicit ICaptureSource(int32_t type) : type_(type) {}
    ~ICaptureSource() override = default;

    // The same object, or the same name (case counts) and the same type code.
    bool isEqual(const ICaptureSource& other) const override;
    // Copies name, type code, parameters (deep), volume percent and track id.
    void assign(const ICaptureSource& other) override;

    virtual const std::string& getName() const { return name_; }
    virtual int32_t getType() const { return type_; }
    virtual IAudioEffects& getEffects() { return effects_; }
    // The percent of the own track in the mixer, where the mixer rows set it; the stored percent
    // for a source without a mixer.
    virtual int32_t getVolume() const;
    // A null text empties the name.
    virtual void setName(const char* name) { name_ = name ? name : ""; }
    // Stores the percent; with a mixer the own track's volume becomes percent x 0.01.
    virtual void setVolume(int32_t percent);
    virtual capture::IParams& getParams() { return params_; }
    virtual void copyParamsTo(capture::IParams& target) const { target.copy(params_); }
    virtual void setParams(const capture::IParams& params) { params_.copy(params); }
    virtual void setParam(const capture::IParam& param) { params_.getParam(param.getName())->assign(param); }

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pauseSource() = 0;
    virtual void resumeSource() = 0;
    virtual bool isRunning() = 0;
    virtual bool isPaused() = 0;

    // The mixer track this source pushes under (-1 until the context numbers the source).
    int32_t getTrackId() const { return trackId_; }
    void setTrackId(int32_t track) { trackId_ = track; }

protected:
    // The mixer the source's sound goes into; none for a source that does not capture.
    virtual IAudioMixer* trackMixer() const { return nullptr; }

    std::string name_;
    IAudioEffects effects_;
    int32_t type_;
    capture::IParams params_;
    int32_t volume_ = 0;
    int32_t trackId_ = -1;
};

}  // namespace acapture
