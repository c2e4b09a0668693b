/*
 * Holds the identity and the parameter set shared by all effects, and copies parameters in and
 * out.
 */
#include "video/compositor/effects/video_effect.h"

#include <utility>

namespace vcapture {

IVideoEffect::IVideoEffect(const char* name, std::string idText, int32_t category)
    : name_(name != nullptr ? name : ""), idText_(std::move(idText)), category_(category) {}

// Two effects are equal when their names match; id, category and parameters are ignored.
bool IVideoEffect::isEqual(const IVideoEffect& other) const { return this == &other || name_ == other.name_; }

// Takes over name and parameters only; id and category stay as constructed.
void IVideoEffect::assign(const IVideoEffect& other) {
    if (this == &other) return;
    name_ = other.name_;
    params_.copy(other.params_);
}

void IVideoEffect::copyParamsTo(capture::IParams& params) const { params.copy(params_); }

void IVideoEffect::setParams(const capture::IParams& params) { params_.copy(params); }

void IVideoEffect::setParam(const capture::IParam& param) { params_.getParam(param.getName())->assign(param); }

}  // namespace vcapture
