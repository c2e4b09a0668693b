/*
 * Decodes straight into the caller's buffer when the sizes match, and otherwise into a member
 * buffer, kept between calls, that is then scaled into it.
 */
#include "platform/web/frame_decoder.h"

#include <opencv2/imgproc.hpp>

#include "platform/sys/base64.h"

namespace platform::web {

bool FrameDecoder::Decode(std::string_view base64, int width, int height, std::vector<uint8_t>& out) {
    if (width <= 0 || height <= 0) return false;
    const auto jpeg = sys::Base64Decode(base64);
    if (!jpeg) return false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // The size is read before decoding, so that the bound applies before either pixel buffer
    // grows.
    if (!jpeg_.ReadSize(jpeg->data(), jpeg->size(), pictureWidth, pictureHeight)) return false;
    // A 1280x720 view allows 4 x 921,600 = 3,686,400 pixels, which a 2560x1440 picture just meets.
    if (pictureWidth <= 0 || pictureHeight <= 0 ||
        int64_t(pictureWidth) * pictureHeight > kMaxPixelsPerViewPixel * width * height)
        return false;
    const size_t viewBytes = size_t(width) * size_t(height) * 4;
    if (pictureWidth == width && pictureHeight == height) {
        out.resize(viewBytes);
        return jpeg_.DecodeBgra(jpeg->data(), jpeg->size(), {out.data(), width, height, ptrdiff_t(width) * 4});
    }
    picture_.resize(size_t(pictureWidth) * size_t(pictureHeight) * 4);
    if (!jpeg_.DecodeBgra(jpeg->data(), jpeg->size(),
                          {picture_.data(), pictureWidth, pictureHeight, ptrdiff_t(pictureWidth) * 4}))
        return false;
    out.resize(viewBytes);
    const cv::Mat from(pictureHeight, pictureWidth, CV_8UC4, picture_.data());
    cv::Mat to(height, width, CV_8UC4, out.data());
    const bool shrinking = pictureWidth > width || pictureHeight > height;
    // cv::resize keeps a destination that already has the right size and type, so the pixels land
    // in `out` itself.
    cv::resize(from, to, to.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    return true;
}

}  // namespace platform::web
