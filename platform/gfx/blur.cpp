/*
 * Blurs BGRA pictures and single-channel planes through one shared routine that differs only in
 * the channel count. It runs the same column blur twice, with a transpose after each run, so rows
 * are handled as columns.
 */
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
    // A NaN sigma passes this comparison unchanged, but MakeBlurPlan turns it into the identity
    // plan as well.
    const detail::BlurPlan plan = detail::MakeBlurPlan(sigma < 0.2f ? 0.0f : sigma);
    const size_t rowBytes = size_t(width) * size_t(channels);
    if (plan.Identity()) {
        if (src != dst)
            for (int y = 0; y < height; ++y) std::memmove(dst + dstStride * y, src + srcStride * y, rowBytes);
        return;
    }
    const detail::Edge e = edge == BlurEdge::Extend ? detail::Edge::Extend : detail::Edge::Transparent;
    // Columns into an 8.8 plane; its transpose's columns (the rows) into an 8-bit plane, which
    // is transposed back: one rounding only.
    const size_t plane = rowBytes * size_t(height);
    // The planes only grow; stale contents are harmless because each pass overwrites everything
    // the next one reads.
    if (columnsDone_.size() < plane) columnsDone_.resize(plane);
    if (turned_.size() < plane) turned_.resize(plane);
    if (turnedDone_.size() < plane) turnedDone_.resize(plane);
    const ptrdiff_t across = ptrdiff_t(rowBytes);
    const ptrdiff_t down = ptrdiff_t(height) * channels;
    detail::BlurColumns<uint8_t, uint16_t>(src, srcStride, columnsDone_.data(), across, width, height, channels, plan, e);
    // TransposePlane takes strides in bytes, BlurColumns in elements, hence the doubling for
    // 16-bit values: a 300 x 200 BGRA picture has across 1200 and down 800, giving 2400 and 1600
    // here.
    detail::TransposePlane(columnsDone_.data(), across * 2, turned_.data(), down * 2, width, height, 2 * channels);
    detail::BlurColumns<uint16_t, uint8_t>(turned_.data(), down, turnedDone_.data(), down, height, width, channels,
                                           plan, e);
    // dst is first written here, after the last read of src, so both may be the same picture.
    detail::TransposePlane(turnedDone_.data(), down, dst, dstStride, height, width, channels);
}

}  // namespace platform::gfx
