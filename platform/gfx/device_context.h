#pragma once
// A canvas's drawing context, in place of a Direct2D device context: the picture it draws into,
// the effect objects made for it and the runner of their chain. Effects refer to the context
// that made them; the owner keeps the context alive for as long as those effects exist.
#include <memory>

#include "platform/gfx/effect.h"
#include "platform/gfx/effect_chain.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

class DeviceContext {
public:
    void SetTarget(ImageView target) { target_ = target; }
    ImageView Target() const { return target_; }
    SizeI TargetSize() const { return {target_.width, target_.height}; }

    std::unique_ptr<Effect> CreateEffect(EffectKind kind) const { return std::make_unique<Effect>(kind); }
    EffectChain& Chain() { return chain_; }

private:
    ImageView target_;
    EffectChain chain_;
};

}  // namespace platform::gfx
