/*
 * Turns a seed and a few frequencies into smooth noise and moves the pixels of a picture by it.
 * The constructor builds a shuffled lattice and gradients, Level sums octaves of Noise2 over them,
 * and TurbulenceAlpha writes one such level per pixel. BuildField turns that plane into
 * fixed-point displacements, which Apply reuses while its inputs stay the same. The noise tables
 * are only read once built, so rows can be worked on in parallel.
 */
#include "platform/gfx/turbulence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {
namespace {

// The minimal standard generator (Park and Miller) in Schrage's form.
constexpr int32_t kRandM = 2147483647;
constexpr int32_t kRandA = 16807;
constexpr int32_t kRandQ = 127773;  // m / a
constexpr int32_t kRandR = 2836;    // m % a

// Brings the seed into 1..kRandM - 1: 0 becomes 1 and -5 becomes 6. From 0 the generator would
// give kRandM again and again.
int32_t SetupSeed(int32_t seed) {
    if (seed <= 0) seed = -(seed % (kRandM - 1)) + 1;
    if (seed > kRandM - 1) seed = kRandM - 1;
    return seed;
}

// Gives seed * kRandA mod kRandM without leaving 32 bits: the first product is at most 16807 *
// 127772 = 2147464004.
int32_t Random(int32_t seed) {
    int32_t result = kRandA * (seed % kRandQ) - kRandR * (seed / kRandQ);
    if (result <= 0) result += kRandM;
    return result;
}

// Added to coordinates so that the cast to int rounds down for negative ones above -4096 too.
// Being a multiple of 256, it leaves the masked cell alone: -0.25 becomes 4095.75, which is cell
// 255 and fraction 0.75.
constexpr int kPerlinN = 0x1000;
constexpr int kMask = 0xff;

inline double SCurve(double t) { return t * t * (3.0 - 2.0 * t); }
inline double Lerp(double t, double a, double b) { return a + t * (b - a); }

// Weights in 16-bit fixed point; with Checked, null neighbours (outside the picture) count as
// transparent black.
template <bool Checked>
inline void MixPixel(const uint8_t* const p[4], const uint32_t w[4], uint8_t out[4]) {
    // The callers' weights add up to 65536, so the shift gives at most 255; the 32768 rounds to
    // nearest.
    for (int c = 0; c < 4; ++c) {
        uint32_t acc = 32768;
        for (int k = 0; k < 4; ++k)
            if (!Checked || p[k]) acc += p[k][c] * w[k];
        out[c] = uint8_t(acc >> 16);
    }
}

}  // namespace

// The order of the draws fixes the field: gradients channel by channel, then the shuffle, all from
// one running seed.
TurbulenceNoise::TurbulenceNoise(int32_t seed) {
    seed = SetupSeed(seed);
    int i = 0;
    for (int k = 0; k < 4; ++k) {
        for (i = 0; i < kSize; ++i) {
            lattice_[size_t(i)] = i;
            auto& g = gradient_[size_t(k)][size_t(i)];
            for (int j = 0; j < 2; ++j) {
                seed = Random(seed);
                // The remainder is 0..511, so a component lies between -1 and 255/256 before the
                // vector is scaled to length 1.
                g[size_t(j)] = double((seed % (kSize + kSize)) - kSize) / kSize;
            }
            const double s = std::sqrt(g[0] * g[0] + g[1] * g[1]);
            // A zero vector (both draws exactly kSize) stays zero instead of becoming NaN.
            if (s > 0) {
                g[0] /= s;
                g[1] /= s;
            }
        }
    }
    // i is still kSize here, so the shuffle runs from 255 down to 1.
    while (--i) {
        const int k = lattice_[size_t(i)];
        seed = Random(seed);
        const int j = seed % kSize;
        lattice_[size_t(i)] = lattice_[size_t(j)];
        lattice_[size_t(j)] = k;
    }
    // The copy lets Noise2 add two masked numbers, at most 255 + 255 = 510, without masking again.
    // The loop must go upwards, as its last two rounds read entries 256 and 257, which its first
    // two wrote.
    for (i = 0; i < kSize + 2; ++i) {
        lattice_[size_t(kSize + i)] = lattice_[size_t(i)];
        for (int k = 0; k < 4; ++k) gradient_[size_t(k)][size_t(kSize + i)] = gradient_[size_t(k)][size_t(i)];
    }
}

// Blends the dot products of the four corner gradients with the offsets from those corners. At
// whole-number coordinates the result is 0.
double TurbulenceNoise::Noise2(int channel, double x, double y) const {
    double t = x + kPerlinN;
    const int bx0 = int(t) & kMask;
    const int bx1 = (bx0 + 1) & kMask;
    const double rx0 = t - int(t);
    const double rx1 = rx0 - 1.0;
    t = y + kPerlinN;
    const int by0 = int(t) & kMask;
    const int by1 = (by0 + 1) & kMask;
    const double ry0 = t - int(t);
    const double ry1 = ry0 - 1.0;
    const int i = lattice_[size_t(bx0)];
    const int j = lattice_[size_t(bx1)];
    const auto& g = gradient_[size_t(channel)];
    const auto& q00 = g[size_t(lattice_[size_t(i + by0)])];
    const auto& q10 = g[size_t(lattice_[size_t(j + by0)])];
    const auto& q01 = g[size_t(lattice_[size_t(i + by1)])];
    const auto& q11 = g[size_t(lattice_[size_t(j + by1)])];
    const double sx = SCurve(rx0);
    const double sy = SCurve(ry0);
    const double a = Lerp(sx, rx0 * q00[0] + ry0 * q00[1], rx1 * q10[0] + ry0 * q10[1]);
    const double b = Lerp(sx, rx0 * q01[0] + ry1 * q01[1], rx1 * q11[0] + ry1 * q11[1]);
    return Lerp(sy, a, b);
}

// Each octave doubles the frequency and halves the weight. A sum of 0.5 gives (127.5 + 255) / 2 =
// 191.25, cut to 191, with fractalSum, and 127 without.
uint8_t TurbulenceNoise::Level(int channel, double x, double y, const TurbulenceSettings& s) const {
    double vx = (x + s.offsetX) * s.baseFrequencyX;
    double vy = (y + s.offsetY) * s.baseFrequencyY;
    double sum = 0;
    double ratio = 1;
    for (int octave = 0; octave < s.octaves; ++octave) {
        const double n = Noise2(channel, vx, vy);
        sum += (s.fractalSum ? n : std::fabs(n)) / ratio;
        vx *= 2;
        vy *= 2;
        ratio *= 2;
    }
    const double level = s.fractalSum ? (sum * 255.0 + 255.0) / 2.0 : sum * 255.0;
    return uint8_t(std::clamp(level, 0.0, 255.0));
}

void TurbulenceAlpha(uint8_t* plane, ptrdiff_t stride, int width, int height, const TurbulenceSettings& settings) {
    if (plane == nullptr || width <= 0 || height <= 0) return;
    const TurbulenceNoise noise(settings.seed);
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uint8_t* row = plane + stride * y;
            for (int x = 0; x < width; ++x)
                row[x] = x < settings.areaWidth && y < settings.areaHeight ? noise.Level(3, x, y, settings) : 0;
        }
    }, 16);
}

void TurbulenceDisplacement::BuildField(int width, int height, float scale, const TurbulenceSettings& settings) {
    const size_t count = size_t(width) * size_t(height);
    alpha_.resize(count);
    field_.resize(count);
    TurbulenceAlpha(alpha_.data(), width, width, height, settings);
    // Alpha 255 at scale 20 is 10 pixels, stored as 2560. The clamp keeps the product within 127 *
    // 256 = 32512, which fits int16_t.
    for (size_t i = 0; i < count; ++i)
        field_[i] = int16_t(std::lround(std::clamp(scale * (alpha_[i] / 255.0f - 0.5f), -127.0f, 127.0f) * 256.0f));
    fieldSize_ = {width, height};
    fieldScale_ = scale;
    fieldSettings_ = settings;
}

// Leaves dst alone when src is empty or the sizes differ. Other rows of src are read while dst is
// being written, hence the two pictures.
void TurbulenceDisplacement::Apply(ConstImageView src, ImageView dst, float scale, const TurbulenceSettings& settings) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const int width = src.width;
    const int height = src.height;
    if (!(fieldSize_ == SizeI{width, height}) || fieldScale_ != scale || !(fieldSettings_ == settings))
        BuildField(width, height, scale, settings);
    const int16_t* field = field_.data();
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uint32_t* out = reinterpret_cast<uint32_t*>(dst.Row(y));
            const int16_t* d = field + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                // The shift rounds down and the mask gives the matching fraction, for negative
                // positions too: x = 0 with d = -64 gives x0 = -1 and fx = 192, so pixel 0 gets
                // three quarters of the weight.
                const int sx = x * 256 + d[x];
                const int sy = y * 256 + d[x];
                const int x0 = sx >> 8;
                const int y0 = sy >> 8;
                const uint32_t fx = uint32_t(sx & 255);
                const uint32_t fy = uint32_t(sy & 255);
                const uint32_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
                uint8_t px[4];
                // Most samples have all four neighbours inside the picture; the others take
                // transparent black for those outside.
                if (uint32_t(x0) < uint32_t(width - 1) && uint32_t(y0) < uint32_t(height - 1)) {
                    // A negative x0 or y0 is huge as an unsigned number, so one comparison covers
                    // both ends. The last column and row are excluded because x0 + 1 and y0 + 1
                    // are read as well.
                    const uint8_t* top = src.Row(y0) + 4 * x0;
                    const uint8_t* p[4] = {top, top + 4, top + src.stride, top + src.stride + 4};
                    MixPixel<false>(p, w, px);
                } else {
                    const auto at = [&](int ax, int ay) -> const uint8_t* {
                        return ax >= 0 && ay >= 0 && ax < width && ay < height ? src.Row(ay) + 4 * ax : nullptr;
                    };
                    const uint8_t* p[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
                    MixPixel<true>(p, w, px);
                }
                std::memcpy(out + x, px, 4);
            }
        }
    }, 16);
}

}  // namespace platform::gfx
