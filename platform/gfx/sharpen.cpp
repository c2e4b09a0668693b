#include "platform/gfx/sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {

void Sharpen::Apply(ConstImageView src, ImageView dst, float sharpness) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const int width = src.width;
    const int height = src.height;
    if (!(sharpness > 0.0f)) {
        if (src.data != dst.data)
            for (int y = 0; y < height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * 4);
        return;
    }
    if (src.data == dst.data) {
        copy_.Resize(width, height);
        for (int y = 0; y < height; ++y) std::memcpy(copy_.Row(y), src.Row(y), size_t(width) * 4);
        src = copy_.View();
    }
    // Sharpness in 8.8 fixed point; the detail (16 in - blur sum) is in sixteenths.
    const int gain = int(std::lround(std::min(sharpness, 10.0f) * 256.0f));
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* rows[3] = {src.Row(std::max(0, y - 1)), src.Row(y), src.Row(std::min(height - 1, y + 1))};
            uint8_t* out = dst.Row(y);
            for (int x = 0; x < width; ++x) {
                const int xl = 4 * std::max(0, x - 1);
                const int xc = 4 * x;
                const int xr = 4 * std::min(width - 1, x + 1);
                const int alpha = rows[1][xc + 3];
                for (int c = 0; c < 3; ++c) {
                    int blur = 0;
                    for (int r = 0; r < 3; ++r) {
                        const int w = r == 1 ? 2 : 1;
                        blur += w * (rows[r][xl + c] + 2 * rows[r][xc + c] + rows[r][xr + c]);
                    }
                    const int value = rows[1][xc + c];
                    const int detail = 16 * value - blur;
                    const int sharpened = value + (gain * detail + (detail >= 0 ? 2048 : -2048)) / 4096;
                    out[xc + c] = uint8_t(std::clamp(sharpened, 0, alpha));
                }
                out[xc + 3] = uint8_t(alpha);
            }
        }
    }, 16);
}

}  // namespace platform::gfx
