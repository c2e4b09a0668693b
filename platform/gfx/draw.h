#pragma once
// Drawing one picture into another: the work Direct2D's DrawBitmap did for the compositor.
//
// Mapping: a destination pixel is drawn when its centre lies inside the destination rectangle
// (aliased edges); its centre maps linearly into the source rectangle. Filter taps are taken
// from the source rectangle (widened to whole pixels) and never from outside it, so a cut-out
// does not bleed its neighbours; a destination pixel whose centre maps outside the source
// picture is transparent. Everything is clipped to the destination picture and the optional
// clip rectangle.
#include <cstdint>
#include <optional>

#include "platform/gfx/image.h"

namespace platform::gfx {

enum class Interpolation { Nearest, Linear, Cubic };

enum class Composite {
    SourceOver,  // premultiplied "over"
    Copy,        // replaces the covered destination pixels
};

struct DrawOptions {
    float opacity = 1.0f;
    Interpolation interpolation = Interpolation::Linear;
    Composite composite = Composite::SourceOver;
    // Coverage over the destination rectangle, stretched to it (nearest); null = fully covered.
    const MaskView* mask = nullptr;
    std::optional<RectI> clip;
    // The caller knows every source pixel has alpha 255 (a captured picture): no pass looks for
    // transparency, and drawing it over what is below is a plain copy.
    bool sourceOpaque = false;
};

void DrawImage(ImageView dst, const RectF& dstRect, ConstImageView src, const RectF& srcRect,
               const DrawOptions& options = {});

// Fills the whole view with one premultiplied colour given as 0xAARRGGBB.
void Clear(ImageView dst, uint32_t argb);

// Copies the overlapping top-left part of src into dst.
void CopyImage(ConstImageView src, ImageView dst);

// Premultiplies straight-alpha BGRA in place.
void Premultiply(ImageView image);

}  // namespace platform::gfx
