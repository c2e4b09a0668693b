#include "broadcast/engine/picture_pool.h"

#include <atomic>

namespace bcast {
namespace {

// Line alignment of the planes, as the encoders' own frames have it.
constexpr int kLineAlign = 32;

}  // namespace

struct PicturePool::Shared {
    std::atomic<size_t> made{0};
};

PicturePool::PicturePool(AVPixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height) {
    const int bytes = av_image_get_buffer_size(format, width, height, kLineAlign);
    if (bytes <= 0) return;
    shared_ = new Shared;
    // Padded at the end: vector code reading a picture may read a little past its last line.
    pool_ = av_buffer_pool_init2(static_cast<size_t>(bytes) + AV_INPUT_BUFFER_PADDING_SIZE, shared_,
                                 &PicturePool::Allocate, &PicturePool::Release);
    if (!pool_) {
        delete shared_;
        shared_ = nullptr;
    }
}

PicturePool::~PicturePool() {
    // Buffers still out keep the FFmpeg pool (and `shared_`) alive until they come back.
    av_buffer_pool_uninit(&pool_);
}

AVBufferRef* PicturePool::Allocate(void* shared, size_t size) {
    AVBufferRef* buffer = av_buffer_alloc(size);
    if (buffer) static_cast<Shared*>(shared)->made.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void PicturePool::Release(void* shared) { delete static_cast<Shared*>(shared); }

bool PicturePool::Fill(AVFrame& picture) {
    if (!pool_) return false;
    AVBufferRef* buffer = av_buffer_pool_get(pool_);
    if (!buffer) return false;
    if (av_image_fill_arrays(picture.data, picture.linesize, buffer->data, format_, width_, height_,
                             kLineAlign) < 0) {
        av_buffer_unref(&buffer);
        return false;
    }
    picture.buf[0] = buffer;
    picture.format = format_;
    picture.width = width_;
    picture.height = height_;
    return true;
}

size_t PicturePool::BuffersMade() const { return shared_ ? shared_->made.load(std::memory_order_relaxed) : 0; }

}  // namespace bcast
