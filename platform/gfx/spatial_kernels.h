#pragma once
// The effects of the chain whose output pixels depend on their neighbours (blurs, erosion,
// sharpening, highlights and shadows, displacement), and the 3D look-up table. Each runs on
// a picture in place and keeps its work planes between frames.
#include "platform/gfx/blur.h"
#include "platform/gfx/directional_blur.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/highlights_shadows.h"
#include "platform/gfx/morphology.h"
#include "platform/gfx/sharpen.h"
#include "platform/gfx/turbulence.h"

namespace platform::gfx {

class SpatialKernels {
public:
    static bool Handles(EffectKind kind);
    // Reads the effect's properties as the effect it stands for would. Settings the kernels do
    // not model leave their defaults' behaviour: the directional blur's and the Gaussian
    // blur's optimisation, the sharpen threshold, the highlights' input gamma, stitching, and
    // displacement channels other than alpha. A morphology set to dilate, a displacement map
    // without its turbulence input and a look-up table effect without a table leave the
    // picture as it is.
    void Run(const Effect& effect, ImageView image);

private:
    GaussianBlur blur_;
    DirectionalBlur directional_;
    Morphology morphology_;
    Sharpen sharpen_;
    HighlightsShadows highlights_;
    TurbulenceDisplacement displacement_;
    Surface copy_;
};

}  // namespace platform::gfx
