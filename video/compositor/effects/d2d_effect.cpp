/*
 * Manages the effect object behind an image effect and decides whether the effect counts as
 * enabled. The object exists only after createEffectObject succeeds; until then getEffectObject
 * returns null.
 */
#include "video/compositor/effects/d2d_effect.h"

#include <algorithm>

namespace vcapture {

CD2DEffect::CD2DEffect(const char* name, platform::gfx::EffectKind kind, std::string idText, int32_t category)
    : IVideoEffect(name, std::move(idText), category), kind_(kind) {}

CD2DEffect::~CD2DEffect() {
    // The context reference goes first, then the effect object.
    deviceContext_ = nullptr;
    effect_.reset();
}

bool CD2DEffect::anyValueChanged() const {
    return std::any_of(properties_.begin(), properties_.end(),
                       [](const EffectProperty& p) { return p.value != p.defaultValue; });
}

bool CD2DEffect::isEnabled() const {
    return properties_.empty() ? enabled_ : anyValueChanged();
}

// A repeated call does nothing once the object exists. If CreateEffect returns null, the context
// is still kept and a later call can try again.
void CD2DEffect::createEffectObject(platform::gfx::DeviceContext* deviceContext) {
    if (effect_ != nullptr || deviceContext == nullptr) return;
    deviceContext_ = deviceContext;
    effect_ = deviceContext->CreateEffect(kind_);
}

}  // namespace vcapture
