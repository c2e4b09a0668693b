#pragma once
// Highlights and shadows of premultiplied BGRA pictures: lifts or lowers the bright and the
// dark areas of a picture and its local contrast, judged on a blurred luminance mask.
#include <cstdint>
#include <vector>

#include "platform/gfx/blur.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

struct HighlightsShadowsSettings {
    float highlights = 0;  // -1 .. 1: below 0 darkens bright areas, above 0 brightens them
    float shadows = 0;     // -1 .. 1: above 0 lifts dark areas, below 0 deepens them
    float clarity = 0;     // -1 .. 1: local contrast against the mask
    float maskRadius = 0;  // deviation in pixels of the luminance mask's blur
    bool operator==(const HighlightsShadowsSettings&) const = default;
};

// With L the luminance of a pixel (Rec. 709 weights, straight colour, 0..1) and M the same
// luminance blurred by maskRadius (the neighbourhood's brightness):
//   clarity:    L1 = clamp(L + 2 * clarity * (L - M) * 4 * L * (1 - L))
//   shadows:    L2 = L1 ^ (2 ^ (-shadows * (1 - M)^2))
//   highlights: L3 = 1 - (1 - L2) ^ (2 ^ (highlights * M^2))
// and the pixel's colour is scaled by L3 / L (alpha kept, colours clamped to alpha), so hues
// stay. With highlights, shadows and clarity all 0 every pixel is left exactly as it was.
// The L3 / L gains of every (M, L) pair are tabled when the settings change.
class HighlightsShadows {
public:
    // src and dst have the same size and may be one picture.
    void Apply(ConstImageView src, ImageView dst, const HighlightsShadowsSettings& settings);

private:
    void BuildTable(const HighlightsShadowsSettings& settings);

    HighlightsShadowsSettings tabled_{};
    bool tableValid_ = false;
    std::vector<uint16_t> gains_;  // [M * 256 + L], 8.8 fixed point
    std::vector<uint8_t> luminance_;
    std::vector<uint8_t> mask_;
    GaussianBlur blur_;
};

}  // namespace platform::gfx
