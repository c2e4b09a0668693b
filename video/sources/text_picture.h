#pragma once
// The text source's picture path (outlined or scrolling text): the text drawn into a BGR picture
// of the layer's size on black. A turned text is turned about the middle of its own box, which
// goes to the middle of the layer, so it stays whole wherever it fits. Drawn
// colours have no channel at 0, so the layer can take every pixel whose blue byte is 0 as
// background. Also the look of the plain path, which the layer draws on the canvas.
#include <climits>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "base/text_format.h"
#include "base/text_scale.h"
#include "platform/gfx/text.h"

namespace vcapture {

enum TextFlags : uint32_t {
    kTextBold = 1,
    kTextItalic = 2,
    kTextUnderline = 4,
    kTextStrikethrough = 8,
    kTextOutline = 16,
    kTextScroll = 32,
    kTextBlink = 64,
};

// Outlined and scrolling text are pictures the source renders; other text the layer draws.
inline bool IsPictureText(const TextFormat& format) { return format.flags & (kTextOutline | kTextScroll); }

// Pixel sizes: the font size x 2.5 (the plain path and outlines), or the size in points at 96 dpi.
inline constexpr float kTextScale = kTextPixelsPerSize;
inline constexpr float kPointsToPixels = 96.0f / 72.0f;

// 0x00BBGGRR with every zero byte raised to 1, as opaque 0xAARRGGBB.
uint32_t TextColor(uint32_t bgr);

// Face, weight, style, lines, alignment and colour of the format, at that pixel size.
platform::gfx::TextStyle TextStyleOf(const TextFormat& format, float pixelSize);

// Where scrolling text starts and stands: unset until the first scrolling render.
inline constexpr int32_t kScrollUnset = INT32_MAX;

// The picture of the prepared text for a layer of width x height (both > 0; empty otherwise).
// Scrolling text moves scrollPosition on by one step.
cv::Mat RenderTextPicture(const std::string& prepared, const TextFormat& format, int32_t width, int32_t height,
                          int32_t& scrollPosition);

// How long blinking text stays on or off: the format's blink value, or a quiet 50 ms for a value
// below 1 (which would otherwise toggle without pause).
int32_t BlinkHalfPeriodMs(const TextFormat& format);

// The perspective transform that turns the text's box by degrees about its middle and puts that
// middle on the middle of a layer of layerWidth x layerHeight.
cv::Mat TextRotation(const cv::Rect2f& box, int32_t layerWidth, int32_t layerHeight, int32_t degrees);

}  // namespace vcapture
