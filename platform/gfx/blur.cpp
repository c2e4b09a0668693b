#include "platform/gfx/blur.h"

#include <cstring>

namespace platform::gfx {

void GaussianBlur::Apply(ConstImageView src, ImageView dst, float sigma, BlurEdge edge) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    Run(src.data, src.stride, dst.data, dst.stride, src.width, src.height, 4, sigma, edge);
}

void GaussianBlur::ApplyPlane(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst, ptrdiff_t dstStride, int width,
                              int height, float sigma, BlurEdge edge) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) return;
    Run(src, srcStride, dst, dstStride, width, height, 1, sigma, edge);
}

void GaussianBlur::Run(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst, ptrdiff_t dstStride, int width,
                       int height, int channels, float sigma, BlurEdge edge) {
    const detail::BlurPlan plan = detail::MakeBlurPlan(sigma < 0.2f ? 0.0f : sigma);
    const size_t rowBytes = size_t(width) * size_t(channels);
    if (plan.Identity()) {
        if (src != dst)
            for (int y = 0; y < height; ++y) std::memmove(dst + dstStride * y, src + srcStride * y, rowBytes);
        return;
    }
    const detail::Edge e = edge == BlurEdge::Extend ? detail::Edge::Extend : detail::Edge::Transparent;
    // Columns first into an 8.8 plane, then rows into the destination: one rounding only.
    if (between_.size() < rowBytes * size_t(height)) between_.resize(rowBytes * size_t(height));
    const ptrdiff_t between = ptrdiff_t(rowBytes);
    detail::BlurColumns<uint8_t, uint16_t>(src, srcStride, between_.data(), between, width, height, channels, plan, e,
                                           columns_);
    detail::BlurRows<uint16_t, uint8_t>(between_.data(), between, dst, dstStride, width, height, channels, plan, e);
}

}  // namespace platform::gfx
