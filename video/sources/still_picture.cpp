/*
 * Reads a picture file into a Surface, trying the still formats before GIF, and fits a picture
 * into a slide of a given size.
 */
#include "video/sources/still_picture.h"

#include <algorithm>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "platform/gfx/draw.h"
#include "platform/gfx/gif_animation.h"
#include "platform/gfx/image_file.h"

namespace vcapture {

using platform::gfx::Surface;

bool LoadStillPicture(const std::string& path, Surface& out) {
    if (platform::gfx::LoadImageFile(path, out)) return true;
    platform::gfx::GifAnimation gif;
    if (!gif.Open(path)) return false;
    // Composed into a local surface so that a failing frame leaves the caller's picture as it was.
    Surface first(gif.ScreenSize().width, gif.ScreenSize().height);
    std::optional<int> delayMs;
    if (!gif.Compose(0, first.View(), delayMs)) return false;
    out = std::move(first);
    return true;
}

Surface MakeSlide(platform::gfx::ConstImageView picture, int width, int height) {
    Surface slide(width, height);
    platform::gfx::Clear(slide.View(), 0);
    if (picture.Empty()) return slide;
    // The minimum shrinks but does not enlarge: 400 x 100 in a 200 x 200 slide becomes 200 x 100
    // at left 0, top 50.
    const int fittedWidth = std::min(picture.width, width);
    const int fittedHeight = std::min(picture.height, height);
    const int left = (width - fittedWidth) / 2;
    const int top = (height - fittedHeight) / 2;
    // Shares the slide's memory. The calls below write into it because size and type already
    // match; otherwise OpenCV would allocate a new buffer and the slide would stay blank.
    cv::Mat target = slide.View().Sub({left, top, fittedWidth, fittedHeight}).Mat();
    if (fittedWidth == picture.width && fittedHeight == picture.height)
        picture.Mat().copyTo(target);
    else
        cv::resize(picture.Mat(), target, target.size(), 0, 0, cv::INTER_LINEAR);
    return slide;
}

}  // namespace vcapture
