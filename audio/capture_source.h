#pragma once
// The base of every audio source of a scene: name, type code, parameters, volume percent and
// the mixer track it pushes under.
#include <cstdint>
#include <string>

#include "base/collection.h"
#include "base/params.h"

namespace acapture {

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
    explicit ICaptureSource(int32_t type) : m_type(type) {}
    ~ICaptureSource() override = default;

    // The same object, or the same name (case counts) and the same type code.
    bool isEqual(const ICaptureSource& other) const override;
    // Copies name, type code, parameters (deep), volume percent and track id.
    void assign(const ICaptureSource& other) override;

    virtual const std::string& getName() const { return m_name; }
    virtual int32_t getType() const { return m_type; }
    virtual IAudioEffects& getEffects() { return m_effects; }
    virtual int32_t getVolume() const { return m_volume; }
    // A null text empties the name.
    virtual void setName(const char* name) { m_name = name ? name : ""; }
    // Stores the percent; capturing sources also set their track's volume in the mixer.
    virtual void setVolume(int32_t percent) { m_volume = percent; }
    virtual capture::IParams& getParams() { return m_params; }
    virtual void copyParamsTo(capture::IParams& target) const { target.copy(m_params); }
    virtual void setParams(const capture::IParams& params) { m_params.copy(params); }
    virtual void setParam(const capture::IParam& param) { m_params.getParam(param.getName())->assign(param); }

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pauseSource() = 0;
    virtual void resumeSource() = 0;
    virtual bool isRunning() = 0;
    virtual bool isPaused() = 0;

    // The mixer track this source pushes under (-1 until the context numbers the source).
    int32_t getTrackId() const { return m_trackId; }
    void setTrackId(int32_t track) { m_trackId = track; }

protected:
    std::string m_name;
    IAudioEffects m_effects;
    int32_t m_type;
    capture::IParams m_params;
    int32_t m_volume = 0;
    int32_t m_trackId = -1;
};

}  // namespace acapture
