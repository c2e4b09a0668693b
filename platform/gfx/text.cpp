/*
 * Lays out styled text with Pango and either measures it or paints it with Cairo straight into a
 * picture's memory. MeasureText and DrawText build their layout through the same MakeLayout, so
 * equal text, width and style break into the same lines in both. The library objects sit in
 * unique_ptrs whose deleters release them on every return path.
 */
#include "platform/gfx/text.h"

#include <cmath>
#include <memory>

#include <cairo.h>
#include <pango/pangocairo.h>

namespace platform::gfx {
namespace {

// Two overloads let one deleter serve both the context and the surface.
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct GDeleter {
    void operator()(void* p) const { g_object_unref(p); }
};
struct FontDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};

// The colour is straight ARGB with alpha in the top byte: 0x80FF0000 is red at alpha 128/255.
// Cairo does the premultiplying itself.
void SetColor(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, double((argb >> 16) & 0xFF) / 255.0, double((argb >> 8) & 0xFF) / 255.0,
                          double(argb & 0xFF) / 255.0, double(argb >> 24) / 255.0);
}

std::unique_ptr<PangoLayout, GDeleter> MakeLayout(cairo_t* cr, std::string_view text, float maxWidth,
                                                  const TextStyle& style) {
    std::unique_ptr<PangoLayout, GDeleter> layout(pango_cairo_create_layout(cr));
    std::unique_ptr<PangoFontDescription, FontDeleter> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), style.family.c_str());
    pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font.get(), style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // A NaN, infinite, zero or negative size falls back to 1.
    const double size = std::isfinite(style.size) && style.size > 0 ? style.size : 1.0;
    // An absolute size is in device units, here pixels, and not in points; a size of 16 is passed
    // as 16 * 1024 = 16384.
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());

    std::unique_ptr<PangoAttrList, AttrDeleter> attrs(pango_attr_list_new());
    // The list takes over each inserted attribute, so only the list itself needs releasing.
    if (style.underline) pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style.strikethrough) pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs.get());

    // Without a positive width the layout stays unwrapped and only line breaks in the text start
    // new lines. With one, a word too long for a line is broken between characters.
    if (maxWidth > 0) {
        pango_layout_set_width(layout.get(), int(maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    switch (style.align) {
    case TextAlign::Center: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case TextAlign::Trailing: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    case TextAlign::Leading: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
    }
    // Pango wants valid UTF-8: damaged sequences become replacement characters first.
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    // The layout keeps its own copy of the text, so the buffer can be freed at once.
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
    return layout;
}

}  // namespace

TextExtent MeasureText(std::string_view utf8, float maxWidth, const TextStyle& style) {
    // Nothing is drawn on this 1x1 surface; it only supplies the context a layout needs.
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    auto layout = MakeLayout(cr.get(), utf8, maxWidth, style);
    PangoRectangle logical{};
    // The logical rectangle is asked for, not the ink: it includes spaces and the full line
    // height.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {float(logical.x) / PANGO_SCALE, float(logical.width) / PANGO_SCALE, float(logical.height) / PANGO_SCALE};
}

void DrawText(ImageView dst, std::string_view utf8, const RectF& rect, const TextStyle& style) {
    // The negated comparisons also turn away rectangles with NaN sides.
    if (dst.Empty() || utf8.empty() || !(rect.Width() > 0) || !(rect.Height() > 0)) return;
    // The surface draws directly into dst without a copy; on a little-endian machine Cairo's
    // ARGB32 is the same premultiplied BGRA byte order.
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create_for_data(
        dst.data, CAIRO_FORMAT_ARGB32, dst.width, dst.height, int(dst.stride)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    // The layout limits only the width, so lines beyond the bottom of the rectangle are cut off by
    // this clip.
    cairo_rectangle(cr.get(), rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr.get());

    auto layout = MakeLayout(cr.get(), utf8, rect.Width(), style);
    // Both branches below place the layout's top left corner at the current point.
    cairo_move_to(cr.get(), rect.left, rect.top);
    if (style.outlineWidth > 0) {
        pango_cairo_layout_path(cr.get(), layout.get());
        SetColor(cr.get(), style.outlineColor);
        cairo_set_line_width(cr.get(), style.outlineWidth);
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        // The stroke is centred on the glyph edge and the fill then covers its inner half, so with
        // an opaque colour an outline of 4 shows 2 pixels outside. The path is preserved because
        // the fill needs it again.
        cairo_stroke_preserve(cr.get());
        SetColor(cr.get(), style.color);
        cairo_fill(cr.get());
    } else {
        SetColor(cr.get(), style.color);
        pango_cairo_show_layout(cr.get(), layout.get());
    }
    // Completes any pending drawing before the caller reads the pixels directly.
    cairo_surface_flush(surface.get());
}

}  // namespace platform::gfx
