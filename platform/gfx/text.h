#pragma once
// Text on surfaces with Pango and Cairo: plain or outlined, any thread, no window system.
// Sizes are pixels (the DirectWrite device-independent unit at 96 dpi).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/image.h"

namespace platform::gfx {

enum class TextAlign { Center, Leading, Trailing };

struct TextStyle {
    std::string family = "Arial";
    float size = 12.0f;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    TextAlign align = TextAlign::Leading;
    uint32_t color = 0xFFFFFFFF;         // 0xAARRGGBB, straight alpha
    float outlineWidth = 0.0f;           // > 0: the glyph outlines are stroked, then filled
    uint32_t outlineColor = 0xFF000000;  // 0xAARRGGBB
};

struct TextExtent {
    float left = 0;  // where the widest line starts in the layout (the alignment's offset)
    float width = 0;
    float height = 0;
};

// Place and size of the text laid out with lines wrapped at maxWidth (<= 0: no wrapping).
TextExtent MeasureText(std::string_view utf8, float maxWidth, const TextStyle& style);

// Lays the text out in the rectangle (wrapped at its width, aligned by style.align, lines from
// its top) and draws it over the picture, cut to the rectangle. Invalid UTF-8 is drawn with
// replacement characters.
void DrawText(ImageView dst, std::string_view utf8, const RectF& layout, const TextStyle& style);

}  // namespace platform::gfx
