/*
 * Maps an effect's kind to the kernel that carries it out and passes that kernel the effect's
 * properties. The picture is both source and result, so each case either relies on a kernel that
 * accepts one picture for both or makes a copy first. The kernels and the copy are members that
 * hold work planes, so one object must not run two effects at the same time.
 */
#include "platform/gfx/spatial_kernels.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

namespace p = props;

// Keep this list in step with the switch in Run: a kind named here without a case there would pass
// through unchanged.
bool SpatialKernels::Handles(EffectKind kind) {
    switch (kind) {
    case EffectKind::GaussianBlur:
    case EffectKind::DirectionalBlur:
    case EffectKind::Morphology:
    case EffectKind::Sharpen:
    case EffectKind::HighlightsShadows:
    case EffectKind::DisplacementMap:
    case EffectKind::LookupTable3D: return true;
    default: return false;
    }
}

void SpatialKernels::Run(const Effect& e, ImageView image) {
    switch (e.Kind()) {
    case EffectKind::GaussianBlur: {
        // Border mode 0 is the soft border, 1 the hard one (the edge continued outwards).
        const BlurEdge edge = e.GetFloat(p::gaussian_blur::kBorderMode) == 0 ? BlurEdge::Transparent : BlurEdge::Extend;
        blur_.Apply(image, image, e.GetFloat(p::gaussian_blur::kStandardDeviation), edge);
        break;
    }
    case EffectKind::DirectionalBlur:
        directional_.Apply(image, image, e.GetFloat(p::directional_blur::kStandardDeviation),
                           e.GetFloat(p::directional_blur::kAngle));
        break;
    case EffectKind::Morphology:
        // The casts drop fractions, so a width of 3.7 erodes with 3; Erode raises anything below 1
        // to 1.
        if (e.GetFloat(p::morphology::kMode) == p::morphology::kErode)
            morphology_.Erode(image, image, int(e.GetFloat(p::morphology::kWidth)), int(e.GetFloat(p::morphology::kHeight)));
        break;
    case EffectKind::Sharpen: sharpen_.Apply(image, image, e.GetFloat(p::sharpen::kSharpness)); break;
    case EffectKind::HighlightsShadows:
        // The braces fill the settings by position, so the order of these values matters.
        highlights_.Apply(image, image,
                          {e.GetFloat(p::highlights_shadows::kHighlights), e.GetFloat(p::highlights_shadows::kShadows),
                           e.GetFloat(p::highlights_shadows::kClarity),
                           e.GetFloat(p::highlights_shadows::kMaskBlurRadius)});
        break;
    case EffectKind::DisplacementMap: {
        // The noise is not rendered to a picture here: the properties of the turbulence effect at
        // input 1 are read and handed to the displacement kernel.
        const Effect* noise = e.InputEffect(1);
        if (noise == nullptr || noise->Kind() != EffectKind::Turbulence) break;
        TurbulenceSettings settings;
        const auto offset = noise->Value(p::turbulence::kOffset);
        const auto size = noise->Value(p::turbulence::kSize);
        const auto frequency = noise->Value(p::turbulence::kBaseFrequency);
        settings.offsetX = offset[0];
        settings.offsetY = offset[1];
        settings.areaWidth = size[0];
        settings.areaHeight = size[1];
        settings.baseFrequencyX = frequency[0];
        settings.baseFrequencyY = frequency[1];
        // Capped while still a float, because converting a value too large for an int is
        // undefined; 40 octaves become 16.
        settings.octaves = int(std::min(noise->GetFloat(p::turbulence::kNumOctaves), 16.0f));
        settings.seed = int32_t(noise->GetFloat(p::turbulence::kSeed));
        settings.fractalSum = noise->GetFloat(p::turbulence::kNoise) == 0;
        // A displaced pixel takes its colour from another place in the picture, so the kernel
        // reads this copy while it overwrites the image.
        copy_.Resize(image.width, image.height);
        for (int y = 0; y < image.height; ++y) std::memcpy(copy_.Row(y), image.Row(y), size_t(image.width) * 4);
        displacement_.Apply(copy_.View(), image, e.GetFloat(p::displacement_map::kScale), settings);
        break;
    }
    case EffectKind::LookupTable3D:
        // Working in place is fine here, as the table reads each pixel before writing that same
        // pixel and looks at no neighbours.
        if (e.LookupTable() != nullptr) e.LookupTable()->Apply(image, image);
        break;
    default: break;
    }
}

}  // namespace platform::gfx
