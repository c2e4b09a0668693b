/*
 * Clips rectangles and manages the memory behind Surface. Copies go through Resize, which reuses
 * the held block while it is large enough; size and stride describe the current picture, capacity_
 * the block.
 */
#include "platform/gfx/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::gfx {

RectI RectI::Intersect(const RectI& o) const {
    const int l = std::max(x, o.x);
    const int t = std::max(y, o.y);
    const int r = std::min(x + width, o.x + o.width);
    const int b = std::min(y + height, o.y + o.height);
    // Touching rectangles count as empty: {0, 0, 10, 10} and {10, 0, 5, 5} give {10, 0, 0, 0}.
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
}

void Surface::FreeAligned::operator()(uint8_t* p) const { std::free(p); }

Surface::Surface(const Surface& other) { *this = other; }

Surface& Surface::operator=(const Surface& other) {
    if (this == &other) return *this;
    Resize(other.width_, other.height_);
    for (int y = 0; y < height_; ++y) std::memcpy(Row(y), other.Row(y), size_t(width_) * 4);
    return *this;
}

void Surface::Resize(int width, int height) {
    if (width <= 0 || height <= 0) {
        // Keeps pixels_ and capacity_ for a later resize; Release gives them up.
        width_ = height_ = 0;
        stride_ = 0;
        return;
    }
    // Rounds up to 64: width 17 needs 68 bytes and gets 128. This also makes bytes a multiple of
    // the alignment, as aligned_alloc expects.
    const ptrdiff_t stride = (ptrdiff_t(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const size_t bytes = size_t(stride) * size_t(height);
    if (bytes > capacity_) {
        pixels_.reset();
        capacity_ = 0;
        void* p = std::aligned_alloc(size_t(kRowAlignment), bytes);
        if (p == nullptr) throw std::bad_alloc();
        pixels_.reset(static_cast<uint8_t*>(p));
        capacity_ = bytes;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
}

void Surface::Release() {
    pixels_.reset();
    capacity_ = 0;
    width_ = height_ = 0;
    stride_ = 0;
}

}  // namespace platform::gfx
