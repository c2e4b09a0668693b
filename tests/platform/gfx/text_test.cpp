/*
 * Checks text measuring and drawing through properties instead of stored pictures: extents must
 * grow with longer or wrapped text, and drawn pixels must stay inside a rectangle. Inspect tallies
 * a whole surface into a Count, so the surface is cleared before each drawing that is counted.
 */
#include <gtest/gtest.h>

#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"

namespace gfx = platform::gfx;

namespace {
struct Count {
    int any = 0;
    int outside = 0;
    int outline = 0;  // pure-red pixels
};
Count Inspect(const gfx::Surface& s, const gfx::RectI& r) {
    Count c;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const uint8_t* p = s.Row(y) + 4 * x;
            if (p[3] == 0) continue;
            ++c.any;
            if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) ++c.outside;
            // Bytes run blue, green, red, alpha, so red is p[2].
            if (p[2] > 200 && p[1] < 40 && p[0] < 40) ++c.outline;
        }
    return c;
}
}  // namespace

TEST(GfxText, MeasureGrowsWithTextAndWraps) {
    gfx::TextStyle style;
    style.size = 20;
    const gfx::TextExtent one = gfx::MeasureText("Kestrava", 0, style);
    // A width of 0 sets no wrapping limit, so both words stay on one line.
    const gfx::TextExtent two = gfx::MeasureText("Kestrava Kestrava", 0, style);
    EXPECT_GT(one.height, 15);
    EXPECT_GT(two.width, one.width * 1.5f);
    // Fits one word but not two, which forces a second line.
    const gfx::TextExtent wrapped = gfx::MeasureText("Kestrava Kestrava", one.width + 5, style);
    EXPECT_GT(wrapped.height, one.height * 1.5f);
}

TEST(GfxText, DrawsInsideItsRectangleWithOutline) {
    gfx::Surface s(120, 40);
    const gfx::RectI rect{10, 5, 60, 30};
    gfx::TextStyle style;
    style.size = 24;
    style.bold = true;
    gfx::Clear(s.View(), 0);
    // RectF takes its edges and RectI a corner and a size, so both describe the same area.
    gfx::DrawText(s.View(), "Wide text overflowing", gfx::RectF{10, 5, 70, 35}, style);
    Count plain = Inspect(s, rect);
    EXPECT_GT(plain.any, 50);
    EXPECT_EQ(plain.outside, 0);
    EXPECT_EQ(plain.outline, 0);

    style.outlineWidth = 3;
    style.outlineColor = 0xFFFF0000;
    style.color = 0xFFFFFFFF;
    gfx::Clear(s.View(), 0);
    gfx::DrawText(s.View(), "Hi", gfx::RectF{10, 5, 70, 35}, style);
    Count outlined = Inspect(s, rect);
    EXPECT_GT(outlined.outline, 10);
    EXPECT_EQ(outlined.outside, 0);
    // Invalid UTF-8 does not stop drawing.
    gfx::DrawText(s.View(), std::string("\xff\xfe ok", 5), gfx::RectF{0, 0, 120, 40}, style);
}
