#pragma once
// The "Artistic" group of the canvas post-effects and the Vignette frame.
#include <memory>

#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

// Discrete and Table Transfer keep each channel's table packed in one 32-bit value, one byte
// per entry in hundredths, the last entry in the lowest byte.
class CD2DEffectDiscreteTransfer : public CD2DEffect {
public:
    CD2DEffectDiscreteTransfer();
    void applyProperties() override;
};

class CD2DEffectLinearTransfer : public CD2DEffect {
public:
    CD2DEffectLinearTransfer();
    void applyProperties() override;
};

class CD2DEffectTableTransfer : public CD2DEffect {
public:
    CD2DEffectTableTransfer();
    void applyProperties() override;
};

class CD2DEffectHueRotation : public CD2DEffect {
public:
    CD2DEffectHueRotation();
    void applyProperties() override;
};

class CD2DEffectMorphology : public CD2DEffect {
public:
    CD2DEffectMorphology();
    void applyProperties() override;
};

class CD2DEffectPosterize : public CD2DEffect {
public:
    CD2DEffectPosterize();
    void applyProperties() override;
};

class CD2DEffectGrayscale : public CD2DEffect {
public:
    CD2DEffectGrayscale();
    void applyProperties() override {}
};

class CD2DEffectInvert : public CD2DEffect {
public:
    CD2DEffectInvert();
    void applyProperties() override {}
};

class CD2DEffectSepia : public CD2DEffect {
public:
    CD2DEffectSepia();
    void applyProperties() override;
};

class CD2DEffectVignette : public CD2DEffect {
public:
    CD2DEffectVignette();
    void applyProperties() override;
};

// A displacement map whose second input is a turbulence noise source made on first use.
class CD2DEffectTurbulence : public CD2DEffect {
public:
    CD2DEffectTurbulence();
    ~CD2DEffectTurbulence() override;
    void applyProperties() override;
    platform::gfx::Effect* getTurbulenceSource() const { return turbulence_.get(); }

private:
    std::unique_ptr<platform::gfx::Effect> turbulence_;
};

}  // namespace vcapture
