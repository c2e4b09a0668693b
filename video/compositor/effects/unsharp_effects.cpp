/*
 * Converts sharpening and blur settings into effect parameters, reading properties in the order
 * the constructors add them. The defaults are all 0, so under the inherited rule an effect joins
 * in once a value leaves 0.
 */
#include "video/compositor/effects/unsharp_effects.h"

namespace vcapture {

namespace gfx = platform::gfx;
namespace p = platform::gfx::props;
using gfx::EffectKind;

CD2DEffectSharpen::CD2DEffectSharpen()
    : CD2DEffect("Sharpen", EffectKind::Sharpen, "{EFC53A17-50A3-40A5-A8AD-D6DA75F77964}", kCategoryUnsharp) {
    addProperty({"Amount", 0, 0, 100});
}

void CD2DEffectSharpen::applyProperties() {
    // Tenths: 0..100 becomes a sharpness of 0..10, so 25 gives 2.5.
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::sharpen::kSharpness, valueOf(0) / 10.0f);
}

CD2DEffectBlur::CD2DEffectBlur()
    : CD2DEffect("Blur", EffectKind::GaussianBlur, "{E8DCF70A-BC18-49DD-B5B5-F07634C3566B}", kCategoryUnsharp) {
    addProperty({"Amount", 0, 0, 20});
}

void CD2DEffectBlur::applyProperties() {
    // The amount is used unscaled as the standard deviation, so the visible blur reaches further
    // than that many pixels.
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::gaussian_blur::kStandardDeviation, valueOf(0));
}

CD2DEffectDirectionalBlur::CD2DEffectDirectionalBlur()
    : CD2DEffect("Directional Blur", EffectKind::DirectionalBlur, "{62F22768-DF8B-44AC-8B06-EE34807847BD}",
                 kCategoryUnsharp) {
    addProperty({"Radius", 0, 0, 20});
    addProperty({"Angle", 0, 0, 180});
}

void CD2DEffectDirectionalBlur::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    fx->SetFloat(p::directional_blur::kStandardDeviation, valueOf(0));
    fx->SetFloat(p::directional_blur::kAngle, valueOf(1));
}

// The base constructor needs an effect kind, but this class writes no parameters to such an
// object.
CD2DEffectSkinBlur::CD2DEffectSkinBlur()
    : CD2DEffect("Skin Smoother", EffectKind::Contrast, "{CD608611-7A92-423D-ADAB-0DFF4F67D4B3}", kCategoryUnsharp) {
    addProperty({"Radius", 0, 0, 10});
}

}  // namespace vcapture
