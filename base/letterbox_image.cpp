/*
 * Loads a picture file and draws it centred into a caller's BGRA buffer. LoadImageLetterboxed
 * decodes the file, has ToBgra bring it to four 8-bit channels, asks LetterboxPlacement for the
 * target rectangle, then scales and copies the part that falls inside the box. The buffer is
 * written only once decoding has succeeded, so a false result leaves it as it was.
 */
#include "base/letterbox_image.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Any decoded picture as 8-bit BGRA; palette and grey pictures become 32-bit first so they can
// be drawn at all.
cv::Mat ToBgra(const cv::Mat& image) {
    cv::Mat eight = image;
    // 65535 / 257 is exactly 255, so full 16-bit white stays full white; in the next branch a
    // floating-point 1.0 becomes 255.
    if (image.depth() == CV_16U)
        image.convertTo(eight, CV_MAKETYPE(CV_8U, image.channels()), 1.0 / 257.0);
    else if (image.depth() != CV_8U)
        image.convertTo(eight, CV_MAKETYPE(CV_8U, image.channels()), 255.0);
    cv::Mat bgra;
    switch (eight.channels()) {
        case 1: cv::cvtColor(eight, bgra, cv::COLOR_GRAY2BGRA); break;
        case 3: cv::cvtColor(eight, bgra, cv::COLOR_BGR2BGRA); break;
        case 4: bgra = eight; break;
        // Other channel counts leave the result empty, which the caller turns into false.
        default: break;
    }
    return bgra;
}

int32_t Truncate(double value) { return static_cast<int32_t>(std::trunc(value)); }

}  // namespace

LetterboxRect LetterboxPlacement(int32_t imageWidth, int32_t imageHeight, int32_t boxWidth, int32_t boxHeight) {
    LetterboxRect r;
    if (imageWidth <= 0 || imageHeight <= 0) return r;
    double aspect = static_cast<double>(imageWidth) / imageHeight;
    // The longer side of the picture fills its box side: 400x200 in 100x100 becomes 100x50 at y
    // 25. The box's own shape is not considered, so 400x300 in 200x100 becomes 200x150 at y -25.
    // Square pictures take the height branch.
    if (imageHeight < imageWidth) {
        r.width = boxWidth;
        r.height = Truncate(boxWidth / aspect);
    } else {
        r.width = Truncate(boxHeight * aspect);
        r.height = boxHeight;
    }
    r.x = (boxWidth - r.width) / 2;
    r.y = (boxHeight - r.height) / 2;
    return r;
}

bool LoadImageLetterboxed(const char* path, uint8_t* pixels, int32_t boxWidth, int32_t boxHeight) {
    if (!path || !pixels || boxWidth <= 0 || boxHeight <= 0) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    cv::Mat image;
    try {
        // imread returns an empty image for a file it cannot decode; cvtColor throws on that, and
        // the catch answers false.
        image = ToBgra(cv::imread(path, cv::IMREAD_UNCHANGED));
    } catch (const cv::Exception&) {
        return false;
    }
    if (image.empty()) return false;

    // Wraps the caller's memory without copying, so pixels must hold boxWidth x boxHeight x 4
    // bytes with no padding between rows.
    cv::Mat box(boxHeight, boxWidth, CV_8UC4, pixels);
    box.setTo(cv::Scalar::all(0));
    LetterboxRect r = LetterboxPlacement(image.cols, image.rows, boxWidth, boxHeight);
    // 1000x1 in 100x100 gives height 0, which resize would refuse; the cleared box is the result.
    if (r.width <= 0 || r.height <= 0) return true;  // too thin to show a single row or column
    cv::Mat drawn;
    cv::resize(image, drawn, cv::Size(r.width, r.height), 0, 0, cv::INTER_AREA);
    // The part of the drawn picture that lies inside the box.
    cv::Rect inBox = cv::Rect(r.x, r.y, r.width, r.height) & cv::Rect(0, 0, boxWidth, boxHeight);
    if (inBox.empty()) return true;
    // Subtracting the placement turns box coordinates into picture coordinates: with y -25 and
    // height 150 in a box 100 high, rows 25 to 124 of the drawn picture are copied.
    drawn(cv::Rect(inBox.x - r.x, inBox.y - r.y, inBox.width, inBox.height)).copyTo(box(inBox));
    return true;
}
