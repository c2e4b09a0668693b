#include "video/compositor/rounded_layer_mask.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace vcapture {

RoundedLayerMask::RoundedLayerMask() : mask_(720, 1280, CV_8UC3, cv::Scalar::all(0)) {}

const cv::Mat& RoundedLayerMask::Get(int32_t width, int32_t height, const Radii& radii) {
    if (width != width_ || height != height_ || radii != radii_) {
        Build(width, height, radii);
        width_ = width;
        height_ = height;
        radii_ = radii;
    }
    return mask_;
}

void RoundedLayerMask::Build(int32_t w, int32_t h, const Radii& r) {
    ++builds_;
    if (w <= 0 || h <= 0) {
        mask_.release();
        return;
    }
    mask_.create(h, w, CV_8UC3);
    mask_.setTo(cv::Scalar::all(0));
    // Negative radii from damaged settings count as square corners.
    const int tl = std::max(0, r[0]), tr = std::max(0, r[1]), bl = std::max(0, r[2]), br = std::max(0, r[3]);
    const cv::Scalar white(255, 255, 255);
    // The right and bottom edges lie one pixel outside the picture; the border closes the shape.
    cv::line(mask_, {tl, 0}, {w - tr, 0}, white, 1, cv::LINE_8);
    cv::line(mask_, {w, tr}, {w, h - br}, white, 1, cv::LINE_8);
    cv::line(mask_, {bl, h}, {w - br, h}, white, 1, cv::LINE_8);
    cv::line(mask_, {0, tl}, {0, h - bl}, white, 1, cv::LINE_8);
    // Each quarter arc runs 0..90 degrees of its rotated ellipse, bulging toward its corner.
    const auto arc = [&](cv::Point centre, int radius, double rotation) {
        cv::ellipse(mask_, centre, {radius, radius}, rotation, 0, 90, white, 1, cv::LINE_8);
    };
    arc({tl, tl}, tl, 180);
    arc({w - tr, tr}, tr, 270);
    arc({w - br, h - br}, br, 0);
    arc({bl, h - bl}, bl, 90);
    cv::floodFill(mask_, cv::Point(w / 2, h / 2), white, nullptr, cv::Scalar::all(0), cv::Scalar::all(0), 4);
}

}  // namespace vcapture
