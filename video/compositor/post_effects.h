#pragma once
// The post-effects of every canvas, in the order they are applied to the composed frame.
#include "video/compositor/effects/video_effects.h"

namespace vcapture {

class CD2DEffectSkinBlur;

// Appends the post-effects to the list and returns the Skin Smoother (the last of them), whose
// settings the layers read for their skin smoothing.
CD2DEffectSkinBlur* AddPostEffects(IVideoEffects& effects);

}  // namespace vcapture
