#pragma once
// Effect objects of the CPU raster: the stand-ins for the built-in Direct2D effects that the
// compositor's effect family drives. An effect is created by kind (in place of a class id) and
// holds its properties by index, in the order and with the defaults and ranges of the effect it
// stands for, so that the effect family's value-to-property mapping reads the same here. The
// pixels are done by the kernels the effect chain runs (effect_chain.h).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/lut3d.h"

namespace platform::gfx {

enum class EffectKind {
    Contrast,
    Brightness,
    GammaTransfer,
    Saturation,
    Sharpen,
    GaussianBlur,
    DiscreteTransfer,
    LinearTransfer,
    TableTransfer,
    HueRotation,
    DirectionalBlur,
    Morphology,
    Posterize,
    Exposure,
    Grayscale,
    HighlightsShadows,
    Invert,
    Sepia,
    TemperatureTint,
    Vignette,
    DisplacementMap,
    Turbulence,
    LookupTable3D,
};

// Property indexes per kind.
namespace props {
namespace contrast {
constexpr uint32_t kContrast = 0, kClampInput = 1;
}
namespace brightness {
constexpr uint32_t kWhitePoint = 0, kBlackPoint = 1;  // (x, y) pairs
}
// Four properties per channel, red, green, blue, alpha, then clamp.
namespace gamma_transfer {
constexpr uint32_t kRedAmplitude = 0, kRedExponent = 1, kRedOffset = 2, kRedDisable = 3;
constexpr uint32_t kGreenAmplitude = 4, kGreenExponent = 5, kGreenOffset = 6, kGreenDisable = 7;
constexpr uint32_t kBlueAmplitude = 8, kBlueExponent = 9, kBlueOffset = 10, kBlueDisable = 11;
constexpr uint32_t kAlphaAmplitude = 12, kAlphaExponent = 13, kAlphaOffset = 14, kAlphaDisable = 15;
constexpr uint32_t kClampOutput = 16;
constexpr uint32_t kPerChannel = 4;
}
namespace saturation {
constexpr uint32_t kSaturation = 0;
}
namespace sharpen {
constexpr uint32_t kSharpness = 0, kThreshold = 1;
}
namespace gaussian_blur {
constexpr uint32_t kStandardDeviation = 0, kOptimization = 1, kBorderMode = 2;
}
// Discrete and table transfer: a table and a disable flag per channel, then clamp.
namespace transfer_table {
constexpr uint32_t kRedTable = 0, kRedDisable = 1, kGreenTable = 2, kGreenDisable = 3;
constexpr uint32_t kBlueTable = 4, kBlueDisable = 5, kAlphaTable = 6, kAlphaDisable = 7, kClampOutput = 8;
constexpr uint32_t kPerChannel = 2;
}
namespace linear_transfer {
constexpr uint32_t kRedYIntercept = 0, kRedSlope = 1, kRedDisable = 2;
constexpr uint32_t kGreenYIntercept = 3, kGreenSlope = 4, kGreenDisable = 5;
constexpr uint32_t kBlueYIntercept = 6, kBlueSlope = 7, kBlueDisable = 8;
constexpr uint32_t kAlphaYIntercept = 9, kAlphaSlope = 10, kAlphaDisable = 11, kClampOutput = 12;
constexpr uint32_t kPerChannel = 3;
}
namespace hue_rotation {
constexpr uint32_t kAngle = 0;  // degrees
}
namespace directional_blur {
constexpr uint32_t kStandardDeviation = 0, kAngle = 1, kOptimization = 2, kBorderMode = 3;
}
namespace morphology {
constexpr uint32_t kMode = 0, kWidth = 1, kHeight = 2;
constexpr float kErode = 0, kDilate = 1;
}
namespace posterize {
constexpr uint32_t kRedValueCount = 0, kGreenValueCount = 1, kBlueValueCount = 2;
}
namespace exposure {
constexpr uint32_t kExposureValue = 0;
}
namespace highlights_shadows {
constexpr uint32_t kHighlights = 0, kShadows = 1, kClarity = 2, kInputGamma = 3, kMaskBlurRadius = 4;
constexpr float kInputGammaLinear = 0, kInputGammaSrgb = 1;
}
namespace sepia {
constexpr uint32_t kIntensity = 0, kAlphaMode = 1;
constexpr float kPremultiplied = 1, kStraight = 2;
}
namespace temperature_tint {
constexpr uint32_t kTemperature = 0, kTint = 1;
}
namespace vignette {
constexpr uint32_t kColor = 0, kTransitionSize = 1, kStrength = 2;  // colour: r, g, b, a
}
namespace displacement_map {
constexpr uint32_t kScale = 0, kXChannelSelect = 1, kYChannelSelect = 2;
}
namespace turbulence {
constexpr uint32_t kOffset = 0, kSize = 1, kBaseFrequency = 2, kNumOctaves = 3, kSeed = 4, kNoise = 5,
                   kStitchable = 6;
}
}  // namespace props

class Effect {
public:
    explicit Effect(EffectKind kind);

    EffectKind Kind() const { return kind_; }
    uint32_t PropertyCount() const { return uint32_t(values_.size()); }

    // Writes a property. Refused (false, old value kept) for an unknown index, a value of the
    // wrong length, a value outside the property's range, or one that is not finite.
    bool SetValue(uint32_t index, std::span<const float> value);
    bool SetFloat(uint32_t index, float value) { return SetValue(index, {&value, 1}); }
    bool SetUInt(uint32_t index, uint32_t value) { return SetFloat(index, float(value)); }
    bool SetVector2(uint32_t index, float x, float y);

    // The stored value; empty for an unknown index.
    std::span<const float> Value(uint32_t index) const;
    float GetFloat(uint32_t index) const;

    // A second input fed by another effect's output (the displacement map's input 1); the
    // compositor's input 0 is the picture the chain passes along.
    void SetInputEffect(uint32_t index, Effect* source);
    Effect* InputEffect(uint32_t index) const;

    // The table of a LookupTable3D effect (its only property, an object rather than numbers);
    // none leaves pictures untouched.
    void SetLookupTable(std::shared_ptr<const Lut3D> table);
    const std::shared_ptr<const Lut3D>& LookupTable() const { return table_; }

    // Changes with every accepted write, so compiled kernels know when to rebuild. Versions are
    // unique in the process: a new effect at a freed effect's address never repeats one.
    uint64_t Version() const { return version_; }

private:
    EffectKind kind_;
    std::vector<std::vector<float>> values_;
    std::vector<Effect*> inputs_;
    std::shared_ptr<const Lut3D> table_;
    uint64_t version_;
};

}  // namespace platform::gfx
