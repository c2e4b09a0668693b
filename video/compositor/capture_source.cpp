/*
 * Implements the state the source kinds share: identity, parameters, size, state word and sound
 * sink. The constructor asks for a fresh id per object, while equality ignores the id and looks at
 * kind and name.
 */
#include "video/compositor/capture_source.h"

#include "platform/sys/uuid.h"

namespace vcapture {

ICaptureSource::ICaptureSource(const char* name, int32_t kind) {
    plain_.kind = kind;
    if (name) plain_.name = name;
    plain_.id = platform::sys::NewUuidText();
}

bool ICaptureSource::isEqual(const ICaptureSource& other) const {
    return this == &other || (plain_.kind == other.plain_.kind && plain_.name == other.plain_.name);
}

void ICaptureSource::assign(const ICaptureSource& other) {
    if (this == &other) return;
    // Takes the id and the running number along too, so the copy shares both with the original.
    plain_ = other.plain_;
    size_ = other.size_;
    params_.copy(other.params_);
    state_.store(other.state_.load());
}

capture::IParams& ICaptureSource::copyParamsTo(capture::IParams& params) const {
    params.copy(params_);
    return params;
}

void ICaptureSource::setParams(const capture::IParams& params) { params_.copy(params); }

void ICaptureSource::setParam(const capture::IParam& param) { params_.getParam(param.getName())->assign(param); }

void ICaptureSource::setSink(SinkCallback callback, const SinkFormat* format, int32_t track, void* user) {
    plain_.sinkCallback = callback;
    // A null format resets the stored one to zeros instead of keeping the last.
    plain_.sinkFormat = format ? *format : SinkFormat{};
    plain_.sinkTrack = track;
    plain_.sinkUser = user;
}

}  // namespace vcapture
