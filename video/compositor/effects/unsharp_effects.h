#pragma once
// The "Unsharp" group of the canvas post-effects.
#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

class CD2DEffectSharpen : public CD2DEffect {
public:
    CD2DEffectSharpen();
    void applyProperties() override;
};

class CD2DEffectBlur : public CD2DEffect {
public:
    CD2DEffectBlur();
    void applyProperties() override;
};

class CD2DEffectDirectionalBlur : public CD2DEffect {
public:
    CD2DEffectDirectionalBlur();
    void applyProperties() override;
};

// "Skin Smoother": never joins the chain; the layers read its radius for the skin smoothing
// they apply to arriving frames.
class CD2DEffectSkinBlur : public CD2DEffect {
public:
    CD2DEffectSkinBlur();
    bool isEnabled() const override { return false; }
    void applyProperties() override {}
};

}  // namespace vcapture
