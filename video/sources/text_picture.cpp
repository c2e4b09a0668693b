/*
 * Draws a text as a BGR picture of the layer's size, black where there is no text, with optional
 * outline, scrolling and rotation. RenderTextPicture builds the style, measures the text, draws it
 * on a strip of the measured height, lays the strip at the top of the full picture and turns that
 * if asked. The scroll position belongs to the caller and advances with each scrolling call, so
 * one call is one step of the movement.
 */
#include "video/sources/text_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "platform/gfx/draw.h"

namespace vcapture {

namespace {

// At least 1, so that even black text differs from the zero background.
uint32_t RaisedByte(uint32_t value, int shift) { return std::max<uint32_t>((value >> shift) & 0xFF, 1); }

}  // namespace

// The input has red in its lowest byte and the result has it above green and blue, with full
// alpha: 0x0000FF becomes 0xFFFF0101.
uint32_t TextColor(uint32_t bgr) {
    return 0xFF000000u | RaisedByte(bgr, 0) << 16 | RaisedByte(bgr, 8) << 8 | RaisedByte(bgr, 16);
}

platform::gfx::TextStyle TextStyleOf(const TextFormat& format, float pixelSize) {
    platform::gfx::TextStyle style;
    if (!format.face.empty()) style.family = format.face;
    style.size = pixelSize;
    style.bold = format.flags & kTextBold;
    style.italic = format.flags & kTextItalic;
    style.underline = format.flags & kTextUnderline;
    style.strikethrough = format.flags & kTextStrikethrough;
    // 0 centres and 2 aligns to the trailing side; any other value falls back to leading.
    style.align = format.align == 0   ? platform::gfx::TextAlign::Center
                  : format.align == 2 ? platform::gfx::TextAlign::Trailing
                                      : platform::gfx::TextAlign::Leading;
    style.color = TextColor(format.clr);
    return style;
}

// Zero and negative values give 50 ms.
int32_t BlinkHalfPeriodMs(const TextFormat& format) { return format.blinkValue > 0 ? format.blinkValue : 50; }

// Maps picture points to their turned places. Positive degrees turn clockwise, as y grows
// downwards. The box's middle lands on the layer's middle at any angle: a box of 80 x 20 at the
// origin in a 200 x 100 layer has its middle moved from (40, 10) to (100, 50).
cv::Mat TextRotation(const cv::Rect2f& box, int32_t layerWidth, int32_t layerHeight, int32_t degrees) {
    const double angle = degrees * 3.14 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double bx = box.x + box.width / 2.0, by = box.y + box.height / 2.0;
    const double lx = layerWidth / 2.0, ly = layerHeight / 2.0;
    // Move the box's middle to the origin, turn, move the origin to the layer's middle.
    return (cv::Mat_<double>(3, 3) << c, -s, lx - c * bx + s * by,  //
            s, c, ly - s * bx - c * by,                              //
            0, 0, 1);
}

cv::Mat RenderTextPicture(const std::string& prepared, const TextFormat& format, int32_t width, int32_t height,
                          int32_t& scrollPosition) {
    const int32_t areaWidth = std::abs(width);
    const int32_t areaHeight = std::abs(height);
    // A layer larger than any picture the layer takes gets none.
    if (areaWidth == 0 || areaHeight == 0 || areaWidth > platform::gfx::Surface::kMaxSide ||
        areaHeight > platform::gfx::Surface::kMaxSide)
        return {};
    const bool outline = format.flags & kTextOutline;
    // Outlines are paths of the larger size; the picture is measured with the font it shows.
    platform::gfx::TextStyle style =
        TextStyleOf(format, float(format.size) * (outline ? kTextScale : kPointsToPixels));
    if (outline) {
        style.outlineWidth = float(format.strokeWidth);
        style.outlineColor = TextColor(format.strokeColor);
    }
    const platform::gfx::TextExtent extent = platform::gfx::MeasureText(prepared, float(areaWidth), style);
    // Cut to whole pixels and to the layer's height, so the strip fits into the picture below.
    // Text lower than one pixel gives an empty picture, which callers must expect.
    const int32_t pictureHeight = std::min(int32_t(std::fabs(extent.height)), areaHeight);
    if (pictureHeight <= 0) return {};

    float left = 0;
    if ((format.flags & kTextScroll) && format.scrollValue != 0) {
        // A run starts four fifths across: 512 for a width of 640. It starts over once the
        // position has passed -640.
        const int32_t start = width - 2 * (width / 10);
        if (scrollPosition == kScrollUnset || scrollPosition < -width) scrollPosition = start;
        left = float(scrollPosition);
        // Stepped after its use, so the first picture shows the start position. With scrollValue 5
        // and a strip 100 high the step is 5 + 1, from 512 to 506; at 720 high it is 5 + 2.
        scrollPosition -= format.scrollValue + std::max(1, pictureHeight / 360);
    }

    platform::gfx::Surface drawn(areaWidth, pictureHeight);
    platform::gfx::Clear(drawn.View(), 0);
    platform::gfx::DrawText(drawn.View(), prepared, {left, 0, left + float(areaWidth), float(areaHeight)}, style);
    // Premultiplied pixels without their alpha: the text colour on black.
    cv::Mat rendered;
    cv::cvtColor(drawn.View().Mat(), rendered, cv::COLOR_BGRA2BGR);

    // The strip goes into a picture of the full layer size before the turn, which gives turned
    // text the whole layer to spread over.
    cv::Mat picture = cv::Mat::zeros(areaHeight, areaWidth, CV_8UC3);
    rendered.copyTo(picture(cv::Rect(0, 0, areaWidth, pictureHeight)));
    if (format.rotate != 0) {
        // Moving text travels along its whole line, which is then its box; text that stands has
        // the box the layout gave it.
        const cv::Rect2f box = (format.flags & kTextScroll) && format.scrollValue != 0
                                   ? cv::Rect2f(0, 0, float(areaWidth), float(pictureHeight))
                                   : cv::Rect2f(extent.left, 0, std::min(extent.width, float(areaWidth)), float(pictureHeight));
        // A second matrix, since warpPerspective cannot work in place. What turns past the layer's
        // edge is lost, and uncovered areas become black.
        cv::Mat turned;
        cv::warpPerspective(picture, turned, TextRotation(box, areaWidth, areaHeight, format.rotate), picture.size(),
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
        picture = turned;
    }
    return picture;
}

}  // namespace vcapture
