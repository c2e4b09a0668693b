#pragma once
// Draws the mouse pointer into a captured picture. The pointer comes in three shape types:
// monochrome (an AND mask above an XOR mask, one bit per pixel, most significant bit first),
// colour (32-bit pixels) and masked colour (32-bit pixels whose top byte says whether the pixel
// is XOR-ed with the screen or replaces it). The X server gives colour shapes; the other two
// rules are kept for shapes from elsewhere. Pure functions on pictures: no X, no threads.
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"

namespace vcapture {

enum PointerShapeType : uint32_t {
    kPointerMonochrome = 1,
    kPointerColor = 2,
    kPointerMaskedColor = 4,
};

struct PointerShapeInfo {
    uint32_t type = 0;
    uint32_t width = 0;
    uint32_t height = 0;  // a monochrome shape counts both masks: twice the pointer's height
    uint32_t pitch = 0;   // bytes per shape row
    int32_t hotX = 0;
    int32_t hotY = 0;
};

// The pointer as the capture last saw it.
struct PointerState {
    std::vector<uint8_t> shape;
    PointerShapeInfo info;
    int32_t x = 0;  // the shape's top-left corner in captured-picture pixels
    int32_t y = 0;
    bool visible = false;
    int64_t timestamp = 0;
};

// The part of the pointer inside the picture: where it lands and how much of the shape's left
// and top lies outside.
struct PointerClip {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int skipX = 0;
    int skipY = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PointerClip&) const = default;
};

// Clips a pointer of the given size at (x, y) to a picture of the given size.
PointerClip ClipPointer(int x, int y, int pointerWidth, int pointerHeight, int pictureWidth, int pictureHeight);

// Each composes the pointer into the picture where the clip says; false when the shape's memory
// is too small for what its information claims (nothing is drawn then).
bool ComposeMonochrome(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip);
bool ComposeMaskedColor(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip);
bool ComposeColor(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip);

// True when every picture pixel inside the clip has alpha 255 (a colour shape copies its alpha
// into the picture; the other two keep the picture's).
bool ClipOpaque(platform::gfx::ConstImageView picture, const PointerClip& clip);

// True when the shape's memory holds every row its information claims.
bool ShapeIsComplete(const PointerState& pointer);

}  // namespace vcapture
