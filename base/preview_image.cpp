/*
 * Manages a preview's pixels at four bytes each, with the expected buffer size derived from width
 * and height.
 */
#include "base/preview_image.h"

// ByteCount() reads width and height, so both must be declared before pixels.
PreviewImage::PreviewImage() : pixels(ByteCount(), 0) {}

PreviewImage::PreviewImage(const PreviewImage& other) : width(0), height(0) { *this = other; }

size_t PreviewImage::ByteCount() const {
    if (width <= 0 || height <= 0) return 0;
    // Widening before multiplying avoids 32-bit overflow, as with 40000 x 40000 x 4.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

PreviewImage& PreviewImage::operator=(const PreviewImage& other) {
    if (this == &other) return *this;
    // Old memory is released before a different size is allocated; an equal size can reuse it.
    if (other.width != width || other.height != height || !other.HasPixels()) {
        pixels.clear();
        pixels.shrink_to_fit();
    }
    width = other.width;
    height = other.height;
    size_t bytes = ByteCount();
    // A buffer shorter than its stated size counts as no pixels: it is never read past its end.
    if (bytes > 0 && other.HasPixels() && other.pixels.size() >= bytes)
        pixels.assign(other.pixels.begin(), other.pixels.begin() + static_cast<std::ptrdiff_t>(bytes));
    else
        pixels.clear();
    return *this;
}

void PreviewImage::Free() {
    pixels.clear();
    pixels.shrink_to_fit();
    // Zero width alone makes ByteCount() return 0; height keeps its value.
    width = 0;
}
