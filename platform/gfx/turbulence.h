#pragma once
// Turbulence noise (the SVG feTurbulence algorithm) and the displacement of a picture by it
// (feDisplacementMap with both channel selectors on alpha).
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::gfx {

struct TurbulenceSettings {
    float baseFrequencyX = 0.01f;
    float baseFrequencyY = 0.01f;
    float offsetX = 0;  // moves the noise: it is taken at (x + offsetX, y + offsetY)
    float offsetY = 0;
    // The noise covers [0, areaWidth) x [0, areaHeight); beyond it the field is transparent.
    float areaWidth = std::numeric_limits<float>::infinity();
    float areaHeight = std::numeric_limits<float>::infinity();
    int octaves = 1;
    int32_t seed = 0;
    bool fractalSum = true;  // false: turbulence (sum of absolute noise)
    bool operator==(const TurbulenceSettings&) const = default;
};

// Perlin's lattice noise seeded as the SVG filter specification lays down, so one seed always
// gives the same field.
class TurbulenceNoise {
public:
    explicit TurbulenceNoise(int32_t seed);
    // The value feTurbulence gives a channel (0 red, 1 green, 2 blue, 3 alpha) at a point,
    // as a level 0..255 of straight colour.
    uint8_t Level(int channel, double x, double y, const TurbulenceSettings& settings) const;

private:
    double Noise2(int channel, double x, double y) const;

    static constexpr int kSize = 0x100;
    std::array<int, kSize + kSize + 2> lattice_{};
    std::array<std::array<std::array<double, 2>, kSize + kSize + 2>, 4> gradient_{};
};

// Fills an 8-bit plane with the alpha channel of the turbulence (0 outside its area).
void TurbulenceAlpha(uint8_t* plane, ptrdiff_t stride, int width, int height, const TurbulenceSettings& settings);

// Moves every pixel by scale * (A - 0.5) in x and in y, A being the turbulence alpha (0..1) at
// that pixel: dst(x, y) = src(x + d, y + d), sampled bilinearly, transparent outside. The
// displacement field is kept until the size, the scale or the settings change.
class TurbulenceDisplacement {
public:
    // src and dst have the same size and must be different pictures.
    void Apply(ConstImageView src, ImageView dst, float scale, const TurbulenceSettings& settings = {});

private:
    void BuildField(int width, int height, float scale, const TurbulenceSettings& settings);

    SizeI fieldSize_;
    float fieldScale_ = 0;
    TurbulenceSettings fieldSettings_;
    std::vector<int16_t> field_;  // displacement in 1/256 pixel
    std::vector<uint8_t> alpha_;
};

}  // namespace platform::gfx
