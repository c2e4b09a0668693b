/*
 * Converts pictures through a scaler context and an output buffer that are kept between calls and
 * made together for one size. Convert holds the lock from the size check until the callback
 * returns, so neither can be replaced while in use.
 */
#include "brovix/bgr_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace brovix {

namespace {

// Row strides stay well inside an int.
constexpr int kMaxSide = 1 << 20;

}  // namespace

BgrConverter::~BgrConverter() {
    std::lock_guard<std::mutex> guard(lock_);
    Free();
}

void BgrConverter::Free() {
    sws_freeContext(context_);
    context_ = nullptr;
    width_ = height_ = 0;
}

bool BgrConverter::Prepare(int width, int height) {
    // Reset only clears the flag and takes no lock; the old context is freed here, by the next
    // conversion.
    if (ready_.load() && context_ && width == width_ && height == height_) return true;
    Free();
    context_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                              nullptr, nullptr);
    if (!context_) return false;
    width_ = width;
    height_ = height;
    output_.assign(size_t(width) * size_t(height) * 3, 0);
    ++contextsMade_;
    ready_.store(true);
    return true;
}

bool BgrConverter::Convert(const uint8_t* bgra, int width, int height,
                           const std::function<void(const uint8_t*, size_t)>& use) {
    if (!bgra || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if (!Prepare(width, height)) return false;
    const uint8_t* const from[1] = {bgra};
    // Four bytes a pixel in and three out: a 1920 pixel row takes 7680 bytes, then 5760.
    const int fromStride[1] = {width * 4};
    uint8_t* const to[1] = {output_.data()};
    const int toStride[1] = {width * 3};
    sws_scale(context_, from, fromStride, 0, height, to, toStride);
    // The lock is still held here, so the callback must not call Convert on this object.
    use(output_.data(), output_.size());
    return true;
}

}  // namespace brovix
