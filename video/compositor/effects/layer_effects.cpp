/*
 * Defines two effects without properties, so the base class reports them as enabled by their flag
 * alone.
 */
#include "video/compositor/effects/layer_effects.h"

namespace vcapture {

using platform::gfx::EffectKind;

CD2DEffectFlip::CD2DEffectFlip()
    : CD2DEffect("Flip", EffectKind::Contrast, "{4DA7D9D3-DD54-4571-8C6C-0EFE0FD9A5CC}", kCategoryNone) {}

CD2DEffectMirror::CD2DEffectMirror()
    : CD2DEffect("Mirror", EffectKind::Contrast, "{6D3B8211-BB42-4730-82A7-6B29243E89C3}", kCategoryNone) {}

}  // namespace vcapture
