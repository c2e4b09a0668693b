/*
 * Cuts a pointer shape to the picture and draws what is left, with one routine for each shape
 * type. ClipPointer yields the PointerClip that the matching Compose function and then ClipOpaque
 * work from. The Compose functions test the clip against the shape's memory but not against the
 * picture, so the clip must come from the same picture size. An empty clip draws nothing yet may
 * return false, so Empty is worth asking first.
 */
#include "video/sources/pointer_composition.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/pixel_ops.h"

namespace vcapture {
namespace {

// Copied with memcpy because a shape row may start at an address that is not a multiple of four.
uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// In a picture 100 wide, a 32-wide pointer keeps 22 pixels at -10 and 10 at 90; a 200-wide one at
// -10 has 190 left and is cut to 100. Wholly outside, at -40, the result is -8, which Empty
// reports.
int ClipSide(int position, int pointerSide, int pictureSide) {
    int side = pointerSide;
    if (position < 0)
        side = position + pointerSide;
    else if (position + pointerSide > pictureSide)
        side = pictureSide - position;
    // A pointer larger than the picture is also cut at the far edge.
    return std::min(side, pictureSide - std::max(position, 0));
}

// Skipped pixels count as well, since the rows are read from behind them: skipping 10 and drawing
// 22 needs a pitch of at least 128 bytes.
bool ColorShapeCovers(const PointerState& pointer, const PointerClip& clip) {
    const PointerShapeInfo& info = pointer.info;
    return ShapeIsComplete(pointer) && uint64_t(info.pitch) >= uint64_t(clip.skipX + clip.width) * 4 &&
           uint32_t(clip.skipY + clip.height) <= info.height;
}

}  // namespace

PointerClip ClipPointer(int x, int y, int pointerWidth, int pointerHeight, int pictureWidth, int pictureHeight) {
    PointerClip clip;
    clip.width = ClipSide(x, pointerWidth, pictureWidth);
    clip.height = ClipSide(y, pointerHeight, pictureHeight);
    clip.left = std::max(x, 0);
    clip.top = std::max(y, 0);
    // At x = -10 the pointer lands at left 0, and drawing starts 10 pixels into each shape row.
    clip.skipX = x < 0 ? -x : 0;
    clip.skipY = y < 0 ? -y : 0;
    return clip;
}

bool ShapeIsComplete(const PointerState& pointer) {
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass for any shape.
    return uint64_t(pointer.info.pitch) * pointer.info.height <= pointer.shape.size();
}

bool ComposeMonochrome(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip) {
    const PointerShapeInfo& info = pointer.info;
    const uint32_t pointerHeight = info.height / 2;
    if (!ShapeIsComplete(pointer) || uint64_t(info.pitch) * 8 < uint64_t(clip.skipX + clip.width) ||
        uint32_t(clip.skipY + clip.height) > pointerHeight)
        return false;
    for (int row = 0; row < clip.height; ++row) {
        const uint8_t* andRow = pointer.shape.data() + size_t(row + clip.skipY) * info.pitch;
        // The XOR mask starts pointerHeight rows below the AND mask, so the same pixel's bit lies
        // that many pitches further on.
        const uint8_t* xorRow = andRow + size_t(pointerHeight) * info.pitch;
        uint8_t* out = picture.Row(clip.top + row) + 4 * clip.left;
        for (int col = 0; col < clip.width; ++col) {
            const int bit = col + clip.skipX;
            // The leftmost pixel is the highest bit: bit 10 is in byte 1 under mask 0x20.
            const uint8_t mask = uint8_t(0x80 >> (bit % 8));
            const bool andBit = andRow[bit / 8] & mask;
            const bool xorBit = xorRow[bit / 8] & mask;
            const uint32_t desktop = Load(out + 4 * col);
            // AND 0 gives black, or white with XOR 1; AND 1 keeps the screen, or inverts it with
            // XOR 1. Neither constant touches the top byte, so the picture's alpha stays.
            Store(out + 4 * col, (desktop & (andBit ? 0xFFFFFFFFu : 0xFF000000u)) ^ (xorBit ? 0x00FFFFFFu : 0u));
        }
    }
    return true;
}

bool ComposeMaskedColor(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip) {
    if (!ColorShapeCovers(pointer, clip)) return false;
    for (int row = 0; row < clip.height; ++row) {
        const uint8_t* shape = pointer.shape.data() + size_t(row + clip.skipY) * pointer.info.pitch + 4 * clip.skipX;
        uint8_t* out = picture.Row(clip.top + row) + 4 * clip.left;
        for (int col = 0; col < clip.width; ++col) {
            const uint32_t s = Load(shape + 4 * col);
            const uint32_t desktop = Load(out + 4 * col);
            // Alpha is set to 255 afterwards because the XOR also runs over the top byte: 0xFF on
            // 0xFF would leave 0.
            Store(out + 4 * col, ((s >> 24) != 0 ? (desktop ^ s) : s) | 0xFF000000u);
        }
    }
    return true;
}

bool ComposeColor(platform::gfx::ImageView picture, const PointerState& pointer, const PointerClip& clip) {
    if (!ColorShapeCovers(pointer, clip)) return false;
    for (int row = 0; row < clip.height; ++row) {
        const uint8_t* shape = pointer.shape.data() + size_t(row + clip.skipY) * pointer.info.pitch + 4 * clip.skipX;
        uint8_t* out = picture.Row(clip.top + row) + 4 * clip.left;
        // Works on single bytes without blending: a zero byte leaves the picture's byte as it was,
        // so an all-zero pixel is transparent.
        for (int i = 0; i < 4 * clip.width; ++i)
            if (shape[i] != 0) out[i] = shape[i];
    }
    return true;
}

bool ClipOpaque(platform::gfx::ConstImageView picture, const PointerClip& clip) {
    for (int row = 0; row < clip.height; ++row)
        if (!platform::gfx::detail::RowOpaque(picture.Row(clip.top + row) + 4 * clip.left, clip.width)) return false;
    return true;
}

}  // namespace vcapture
