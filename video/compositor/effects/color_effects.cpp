/*
 * Maps whole-number colour settings to the parameters of platform colour effects. Each
 * applyProperties reads the properties by the index at which its constructor added them, rescales
 * them around a neutral point and writes them to the effect object, or returns if there is none.
 * The defaults matter twice: they are the starting values, and the base class treats an effect as
 * enabled only when some value differs from its default. Changing a default therefore needs a
 * matching look at the formula that uses it.
 */
#include "video/compositor/effects/color_effects.h"

namespace vcapture {

namespace gfx = platform::gfx;
namespace p = platform::gfx::props;
using gfx::EffectKind;

CD2DEffectContrast::CD2DEffectContrast()
    : CD2DEffect("Contrast", EffectKind::Contrast, "{DF4D1795-C123-4727-A581-729481B84253}", kCategoryColor) {
    addProperty({"Amount", 50, 0, 100});
}

// Centres the range on 0: 0 gives -1, 50 gives 0, 75 gives 0.5 and 100 gives 1.
void CD2DEffectContrast::applyProperties() {
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::contrast::kContrast, (valueOf(0) - 50.0f) / 50.0f);
}

CD2DEffectBrightness::CD2DEffectBrightness()
    : CD2DEffect("Brightness", EffectKind::Brightness, "{7FE34F42-F5F8-4F02-BC36-67233A3C28A0}", kCategoryColor) {
    addProperty({"Amount", 100, 0, 200});
}

void CD2DEffectBrightness::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    const float amount = valueOf(0);
    // Both curve ends are written in either branch, so crossing 100 also resets the end that the
    // other branch had moved. An amount of 60 gives white (1, 0.6) and black (0, 0); 150 gives
    // black (0, 0.5) and white (1, 1). Exactly 100 gives the unchanged line from (0, 0) to (1, 1).
    if (amount <= 100.0f) {
        // Darker: the white end of the curve comes down.
        fx->SetVector2(p::brightness::kWhitePoint, 1.0f, amount / 100.0f);
        fx->SetVector2(p::brightness::kBlackPoint, 0.0f, 0.0f);
    } else {
        // Brighter: the black end goes up.
        fx->SetVector2(p::brightness::kBlackPoint, 0.0f, (amount - 100.0f) / 100.0f);
        fx->SetVector2(p::brightness::kWhitePoint, 1.0f, 1.0f);
    }
}

CD2DEffectColor::CD2DEffectColor()
    : CD2DEffect("Color Balance", EffectKind::GammaTransfer, "{84C50DF4-237B-4F9D-801B-D2930C58341B}", kCategoryColor) {
    addProperty({"Red", 0, -100, 100});
    addProperty({"Green", 0, -100, 100});
    addProperty({"Blue", 0, -100, 100});
}

// Shifts -100..100 to a multiplier of 0..2, so -100 removes the channel, 0 keeps it and 50
// multiplies it by 1.5. Only the amplitudes are written.
void CD2DEffectColor::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    namespace g = p::gamma_transfer;
    fx->SetFloat(g::kRedAmplitude, (valueOf(0) + 100.0f) / 100.0f);
    fx->SetFloat(g::kGreenAmplitude, (valueOf(1) + 100.0f) / 100.0f);
    fx->SetFloat(g::kBlueAmplitude, (valueOf(2) + 100.0f) / 100.0f);
}

CD2DEffectSaturation::CD2DEffectSaturation()
    : CD2DEffect("Saturation", EffectKind::Saturation, "{7C5AD793-CF65-4F2B-A0F0-86E14EF5829B}", kCategoryColor) {
    addProperty({"Amount", 100, 0, 200});
}

void CD2DEffectSaturation::applyProperties() {
    // 0 removes all colour, 100 gives the neutral 1 and 200 gives 2.
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::saturation::kSaturation, valueOf(0) / 100.0f);
}

CD2DEffectGamma::CD2DEffectGamma()
    : CD2DEffect("Gamma", EffectKind::GammaTransfer, "{E4C8A130-ACB7-4F09-9C06-9D828170F91D}", kCategoryColor) {
    addProperty({"Gamma", 100, 0, 200});
}

void CD2DEffectGamma::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    namespace g = p::gamma_transfer;
    // The scale is reversed so that a higher setting brightens: 100 gives exponent 1, 150 gives
    // 0.5 and 50 gives 1.5. The neutral setting is the maximum minus 100, so changing the maximum
    // moves it away from the default.
    const float exponent = (float(getProperties()[0].maximum) - valueOf(0)) / 100.0f;
    fx->SetFloat(g::kRedExponent, exponent);
    fx->SetFloat(g::kGreenExponent, exponent);
    fx->SetFloat(g::kBlueExponent, exponent);
}

CD2DEffectExposure::CD2DEffectExposure()
    : CD2DEffect("Exposure", EffectKind::Exposure, "{34C4773A-FB9A-4E07-AF37-9519CCDB0843}", kCategoryColor) {
    addProperty({"Exposure", 0, -200, 200});
}

// Hundredths of an exposure step: -200..200 becomes -2..2.
void CD2DEffectExposure::applyProperties() {
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::exposure::kExposureValue, valueOf(0) / 100.0f);
}

CD2DEffectHighlightsAndShadows::CD2DEffectHighlightsAndShadows()
    : CD2DEffect("Highlights & Shadows", EffectKind::HighlightsShadows, "{CC0ADFD3-A5D5-4489-8B56-E852968A43C6}",
                 kCategoryColor) {
    addProperty({"Highlights", 0, -100, 100});
    addProperty({"Shadows", 0, -100, 100});
    addProperty({"Radius", 15, 0, 100});
    addProperty({"Clarity", 0, -100, 100});
}

void CD2DEffectHighlightsAndShadows::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    namespace h = p::highlights_shadows;
    // The input gamma is a fixed choice rather than a property.
    fx->SetFloat(h::kInputGamma, h::kInputGammaLinear);
    fx->SetFloat(h::kHighlights, valueOf(0) / 100.0f);
    fx->SetFloat(h::kShadows, valueOf(1) / 100.0f);
    // The radius is divided by 10, not 100: the default 15 gives 1.5 and the full range gives
    // 0..10.
    fx->SetFloat(h::kMaskBlurRadius, valueOf(2) / 10.0f);
    fx->SetFloat(h::kClarity, valueOf(3) / 100.0f);
}

CD2DEffectTemperatureAndTint::CD2DEffectTemperatureAndTint()
    : CD2DEffect("Temperature & Tint", EffectKind::TemperatureTint, "{CE3D6EF7-3EB3-43B9-B384-A215966EDC8C}",
                 kCategoryColor) {
    addProperty({"Temperature", 0, -100, 100});
    addProperty({"Tint amount", 0, -100, 100});
}

// Both settings go from -100..100 to -1..1, with 0 neutral.
void CD2DEffectTemperatureAndTint::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    fx->SetFloat(p::temperature_tint::kTemperature, valueOf(0) / 100.0f);
    fx->SetFloat(p::temperature_tint::kTint, valueOf(1) / 100.0f);
}

}  // namespace vcapture
