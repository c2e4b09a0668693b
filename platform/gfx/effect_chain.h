#pragma once
// Runs a list of effects over a picture in place, in list order: what the compositor's
// Direct2D effect graph did. Runs of per-pixel colour effects become one fused pass
// (color_program.h); spatial kernels run between them. The plan is rebuilt only when the list
// or a property changes, so a steady chain allocates nothing per frame.
#include <span>
#include <utility>
#include <vector>

#include "platform/gfx/color_program.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/spatial_kernels.h"
#include "platform/gfx/vignette.h"

namespace platform::gfx {

class EffectChain {
public:
    void Apply(std::span<Effect* const> effects, ImageView image);

private:
    struct Step {
        const ColorProgram* program = nullptr;
        const Effect* vignette = nullptr;
        const Effect* spatial = nullptr;
    };
    bool SamePlan(std::span<Effect* const> effects) const;
    void BuildPlan(std::span<Effect* const> effects);

    std::vector<std::pair<const Effect*, uint64_t>> key_;
    std::vector<ColorOp> ops_;
    std::vector<ColorProgram> programs_;
    std::vector<Step> steps_;
    VignetteKernel vignette_;
    SpatialKernels spatial_;
};

}  // namespace platform::gfx
