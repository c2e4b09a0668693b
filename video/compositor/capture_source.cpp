#include "video/compositor/capture_source.h"

#include "platform/sys/uuid.h"

namespace vcapture {

ICaptureSource::ICaptureSource(const char* name, int32_t kind) : kind_(kind) {
    if (name) name_ = name;
    id_ = platform::sys::NewUuidText();
}

bool ICaptureSource::isEqual(const ICaptureSource& other) const {
    return this == &other || (kind_ == other.kind_ && name_ == other.name_);
}

void ICaptureSource::assign(const ICaptureSource& other) {
    if (this == &other) return;
    index_ = other.index_;
    id_ = other.id_;
    name_ = other.name_;
    path_ = other.path_;
    size_ = other.size_;
    params_.copy(other.params_);
    kind_ = other.kind_;
    state_.store(other.state_.load());
    sinkCallback_ = other.sinkCallback_;
    sinkUser_ = other.sinkUser_;
    sinkFormat_ = other.sinkFormat_;
    sinkTrack_ = other.sinkTrack_;
}

capture::IParams& ICaptureSource::copyParamsTo(capture::IParams& params) const {
    params.copy(params_);
    return params;
}

void ICaptureSource::setParams(const capture::IParams& params) { params_.copy(params); }

void ICaptureSource::setParam(const capture::IParam& param) { params_.getParam(param.getName())->assign(param); }

void ICaptureSource::setSink(SinkCallback callback, const SinkFormat* format, int32_t track, void* user) {
    sinkCallback_ = callback;
    sinkFormat_ = format ? *format : SinkFormat{};
    sinkTrack_ = track;
    sinkUser_ = user;
}

}  // namespace vcapture
