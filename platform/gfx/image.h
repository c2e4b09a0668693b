#pragma once
// Pictures of the CPU raster: premultiplied BGRA8 (byte order B, G, R, A; the same layout as
// Cairo's ARGB32 on little-endian machines), top-down rows at a stride that may exceed the row.
// Views borrow pixels; a Surface owns them, with 64-byte aligned rows so SIMD loops and
// OpenCV's vector paths see aligned data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace platform::gfx {

struct SizeI {
    int width = 0;
    int height = 0;
    bool operator==(const SizeI&) const = default;
};

struct RectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    RectI Intersect(const RectI& other) const;
    bool operator==(const RectI&) const = default;
};

// Edges in pixel units; pixel (x, y) covers [x, x + 1) x [y, y + 1).
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    static RectF FromSize(int width, int height) { return {0, 0, float(width), float(height)}; }
};

// A writable BGRA picture owned by someone else.
struct ImageView {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    uint8_t* Row(int y) const { return data + stride * y; }
    bool Empty() const { return data == nullptr || width <= 0 || height <= 0; }
    ImageView Sub(const RectI& r) const { return {Row(r.y) + 4 * r.x, r.width, r.height, stride}; }
    cv::Mat Mat() const { return cv::Mat(height, width, CV_8UC4, data, size_t(stride)); }
};

struct ConstImageView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    ConstImageView() = default;
    ConstImageView(const uint8_t* d, int w, int h, ptrdiff_t s) : data(d), width(w), height(h), stride(s) {}
    ConstImageView(const ImageView& v) : data(v.data), width(v.width), height(v.height), stride(v.stride) {}

    const uint8_t* Row(int y) const { return data + stride * y; }
    bool Empty() const { return data == nullptr || width <= 0 || height <= 0; }
    ConstImageView Sub(const RectI& r) const { return {Row(r.y) + 4 * r.x, r.width, r.height, stride}; }
    // OpenCV has no const header: the matrix must only be read.
    cv::Mat Mat() const { return cv::Mat(height, width, CV_8UC4, const_cast<uint8_t*>(data), size_t(stride)); }
};

// An 8-bit coverage picture (0 = hidden, 255 = shown).
struct MaskView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    const uint8_t* Row(int y) const { return data + stride * y; }
};

// Owning picture. Resize keeps the memory when the new picture fits into what is held, so a
// surface reused frame after frame allocates only when it grows.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { Resize(width, height); }
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;

    // Contents are undefined after a resize that changes the size.
    void Resize(int width, int height);
    void Release();

    int Width() const { return width_; }
    int Height() const { return height_; }
    SizeI Size() const { return {width_, height_}; }
    ptrdiff_t Stride() const { return stride_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    uint8_t* Data() { return pixels_.get(); }
    const uint8_t* Data() const { return pixels_.get(); }
    uint8_t* Row(int y) { return Data() + stride_ * y; }
    const uint8_t* Row(int y) const { return Data() + stride_ * y; }
    ImageView View() { return {Data(), width_, height_, stride_}; }
    ConstImageView View() const { return {Data(), width_, height_, stride_}; }

    static constexpr ptrdiff_t kRowAlignment = 64;
    // Largest side and area the loaders accept: a file of a few hundred bytes may declare a picture
    // of gigabytes, which would be allocated and decoded before anything else could refuse it.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;  // 64 Mpx, 256 MiB of BGRA
    static constexpr bool WithinLimits(int64_t width, int64_t height) {
        return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
    }

private:
    struct FreeAligned {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, FreeAligned> pixels_;
    size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    ptrdiff_t stride_ = 0;
};

}  // namespace platform::gfx
