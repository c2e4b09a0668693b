#include "audio/capture_source.h"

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

}  // namespace acapture
