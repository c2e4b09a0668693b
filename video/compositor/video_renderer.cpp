/*
 * Copies and compares the kind and parameters that the window and memory renderers have in common,
 * with parameter sets copied through IParams.
 */
#include "video/compositor/video_renderer.h"

namespace vcapture {

bool IVideoRenderer::isEqual(const IVideoRenderer& other) const {
    // Parameters are not compared: two memory renderers with different ones count as equal.
    return this == &other || kind_ == other.kind_;
}

void IVideoRenderer::assign(const IVideoRenderer& other) {
    if (this == &other) return;
    kind_ = other.kind_;
    params_.copy(other.params_);
}

capture::IParams& IVideoRenderer::copyParamsTo(capture::IParams& params) const {
    params.copy(params_);
    return params;
}

void IVideoRenderer::setParams(const capture::IParams& params) { params_.copy(params); }

void IVideoRenderer::setParam(const capture::IParam& param) { params_.getParam(param.getName())->assign(param); }

}  // namespace vcapture
