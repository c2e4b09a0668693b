/*
 * Fills a canvas's list with one newly allocated object of each post-effect, ending with the skin
 * blur. The sequence of add calls is the sequence of application, so moving a line changes the
 * composed picture. Nothing looks for effects already in the list: a second call on it would
 * append a second set.
 */
#include "video/compositor/post_effects.h"

#include "video/compositor/effects/artistic_effects.h"
#include "video/compositor/effects/color_effects.h"
#include "video/compositor/effects/effect_transition.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/lut/lut_effect.h"

namespace vcapture {

CD2DEffectSkinBlur* AddPostEffects(IVideoEffects& effects) {
    effects.add(new CD2DEffectContrast());
    effects.add(new CD2DEffectBrightness());
    effects.add(new CD2DEffectColor());
    effects.add(new CD2DEffectSaturation());
    effects.add(new CD2DEffectSharpen());
    effects.add(new CD2DEffectBlur());
    effects.add(new CD2DEffectGamma());
    effects.add(new CD2DEffectDiscreteTransfer());
    effects.add(new CD2DEffectLinearTransfer());
    effects.add(new CD2DEffectTableTransfer());
    effects.add(new CD2DEffectHueRotation());
    effects.add(new CD2DEffectDirectionalBlur());
    effects.add(new CD2DEffectMorphology());
    effects.add(new CD2DEffectPosterize());
    effects.add(new CD2DEffectExposure());
    effects.add(new CD2DEffectGrayscale());
    effects.add(new CD2DEffectHighlightsAndShadows());
    effects.add(new CD2DEffectInvert());
    effects.add(new CD2DEffectSepia());
    effects.add(new CD2DEffectTemperatureAndTint());
    effects.add(new CD2DEffectVignette());
    effects.add(new CD2DEffectTurbulence());
    effects.add(new CD2DEffectLUT());
    effects.add(new CEffectTransition());
    // Held in a typed variable because the caller needs this very object: what is set on the
    // list's entry is then seen through the returned pointer.
    auto* skin = new CD2DEffectSkinBlur();
    effects.add(skin);
    return skin;
}

}  // namespace vcapture
