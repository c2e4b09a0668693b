#include "platform/gfx/image_file.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/gfx/draw.h"

namespace platform::gfx {
namespace {

bool ToSurface(const cv::Mat& decoded, Surface& out) {
    if (decoded.empty() || decoded.cols > Surface::kMaxSide || decoded.rows > Surface::kMaxSide) return false;
    cv::Mat eight = decoded;
    if (decoded.depth() == CV_16U)
        decoded.convertTo(eight, CV_8U, 1.0 / 257.0);
    else if (decoded.depth() != CV_8U)
        decoded.convertTo(eight, CV_8U);
    int code = -1;
    switch (eight.channels()) {
    case 1: code = cv::COLOR_GRAY2BGRA; break;
    case 3: code = cv::COLOR_BGR2BGRA; break;
    case 4: break;
    default: return false;
    }
    out.Resize(eight.cols, eight.rows);
    cv::Mat target = out.View().Mat();
    if (code < 0) {
        eight.copyTo(target);
        Premultiply(out.View());
    } else {
        cv::cvtColor(eight, target, code);
    }
    return true;
}

}  // namespace

bool LoadImageFile(const std::string& path, Surface& out) {
    try {
        return ToSurface(cv::imread(path, cv::IMREAD_UNCHANGED), out);
    } catch (const cv::Exception&) {
        return false;
    }
}

bool DecodeImage(std::span<const uint8_t> bytes, Surface& out) {
    if (bytes.empty()) return false;
    try {
        const cv::Mat buffer(1, int(bytes.size()), CV_8UC1, const_cast<uint8_t*>(bytes.data()));
        return ToSurface(cv::imdecode(buffer, cv::IMREAD_UNCHANGED), out);
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace platform::gfx
