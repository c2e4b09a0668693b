/*
 * Declares colour adjustments that share one pattern: the constructor registers the properties,
 * and applyProperties converts them for the effect object held by the base class. None of them
 * overrides isEnabled, so each is on exactly while a property differs from its default.
 */
#pragma once
// The "Color" group of the canvas post-effects.
#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

class CD2DEffectContrast : public CD2DEffect {
public:
    CD2DEffectContrast();
    void applyProperties() override;
};

// Moves one end of the brightness curve at a time, depending on the side of 100.
class CD2DEffectBrightness : public CD2DEffect {
public:
    CD2DEffectBrightness();
    void applyProperties() override;
};

// "Color Balance": per-channel amplitudes of a gamma transfer.
class CD2DEffectColor : public CD2DEffect {
public:
    CD2DEffectColor();
    void applyProperties() override;
};

class CD2DEffectSaturation : public CD2DEffect {
public:
    CD2DEffectSaturation();
    void applyProperties() override;
};

// Drives all three channels with one shared exponent.
class CD2DEffectGamma : public CD2DEffect {
public:
    CD2DEffectGamma();
    void applyProperties() override;
};

class CD2DEffectExposure : public CD2DEffect {
public:
    CD2DEffectExposure();
    void applyProperties() override;
};

class CD2DEffectHighlightsAndShadows : public CD2DEffect {
public:
    CD2DEffectHighlightsAndShadows();
    void applyProperties() override;
};

class CD2DEffectTemperatureAndTint : public CD2DEffect {
public:
    CD2DEffectTemperatureAndTint();
    void applyProperties() override;
};

}  // namespace vcapture
