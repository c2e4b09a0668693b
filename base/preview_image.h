#pragma once
// A small 32-bit BGRA picture (top row first) shown by preview controls and effect galleries.
#include <cstddef>
#include <cstdint>
#include <vector>

struct PreviewImage {
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 180;

    // 320 x 180, every byte zero.
    PreviewImage();
    PreviewImage(const PreviewImage& other);
    // Takes the other's size; pixels are copied when both sides are non-zero and the other has
    // pixels, otherwise this picture ends without pixels.
    PreviewImage& operator=(const PreviewImage& other);
    PreviewImage(PreviewImage&&) noexcept = default;
    PreviewImage& operator=(PreviewImage&&) noexcept = default;

    // Releases the pixels and sets the width to 0.
    void Free();
    bool HasPixels() const { return !pixels.empty(); }
    size_t ByteCount() const;

    int32_t width = kDefaultWidth;
    int32_t height = kDefaultHeight;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes, or empty
};
