/*
 * Compares and copies sources, and converts between volume percent and the mixer's factor.
 */
#include "audio/capture_source.h"

#include <cmath>

#include "audio/audio_mixer.h"

namespace acapture {

bool ICaptureSource::isEqual(const ICaptureSource& other) const {
    return this == &other || (name_ == other.name_ && type_ == other.type_);
}

void ICaptureSource::assign(const ICaptureSource& other) {
    if (this == &other) return;
    name_ = other.name_;
    type_ = other.type_;
    params_.copy(other.params_);
    volume_ = other.volume_;
    trackId_ = other.trackId_;
}

int32_t ICaptureSource::getVolume() const {
    IAudioMixer* mixer = trackMixer();
    // Rounded, since 0.01 is not exact in float and a plain cast could land one percent low; 0.5
    // gives 50.
    return mixer ? static_cast<int32_t>(std::lround(mixer->getVolume(trackId_) * 100.0f)) : volume_;
}

void ICaptureSource::setVolume(int32_t percent) {
    if (IAudioMixer* mixer = trackMixer()) mixer->setVolume(trackId_, static_cast<float>(percent) * 0.01f);
    // Stored even with a mixer, although getVolume then asks the mixer.
    volume_ = percent;
}

}  // namespace acapture
