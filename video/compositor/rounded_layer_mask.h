#pragma once
// The mask that gives a layer rounded corners: 255 inside the rounded rectangle (outline
// included), 0 in the corner pockets. Cached until the size or a radius changes.
#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

namespace vcapture {

class RoundedLayerMask {
public:
    // Radii in the layer's order: top-left, top-right, bottom-left, bottom-right.
    using Radii = std::array<int32_t, 4>;

    RoundedLayerMask();

    // The mask for this size and these radii (8-bit, 3 channels), rebuilt only when one of them
    // differs from the cached values. The reference stays valid until the next call.
    const cv::Mat& Get(int32_t width, int32_t height, const Radii& radii);
    void Build(int32_t width, int32_t height, const Radii& radii);

    // How many times the mask was drawn; a steady layer draws it once.
    uint64_t BuildCount() const { return builds_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    Radii radii_{};
    cv::Mat mask_;
    uint64_t builds_ = 0;
};

}  // namespace vcapture
