/*
 * Lends out picture buffers as reference-counted FFmpeg buffers whose free callback, Return, puts
 * them back on a kept list for the next Fill. The bookkeeping is a separate heap block because a
 * frame can outlive the pool, and its callback still needs the lock and the counts then. Whichever
 * of the destructor and the callbacks finds the pool gone and no buffer out deletes that block.
 */
#include "broadcast/engine/picture_pool.h"

#include <mutex>
#include <vector>

namespace bcast {
namespace {

// Line alignment of the planes, as the encoders' own frames have it.
constexpr int kLineAlign = 32;

}  // namespace

struct PicturePool::Shared {
    explicit Shared(size_t bytes) : bytes(bytes) {}
    const size_t bytes;
    std::mutex lock;  // everything below
    std::vector<uint8_t*> kept;
    size_t made = 0;
    size_t out = 0;  // buffers given out and not yet back
    bool poolGone = false;
};

PicturePool::PicturePool(AVPixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height) {
    // A size FFmpeg rejects gives a negative result: shared_ then stays null and Fill returns
    // false.
    const int bytes = av_image_get_buffer_size(format, width, height, kLineAlign);
    // Padded at the end: vector code reading a picture may read a little past its last line.
    if (bytes > 0) shared_ = new Shared(static_cast<size_t>(bytes) + AV_INPUT_BUFFER_PADDING_SIZE);
}

PicturePool::~PicturePool() {
    if (!shared_) return;
    std::vector<uint8_t*> kept;
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->poolGone = true;
        kept.swap(shared_->kept);
        // Read under the same lock that sets poolGone, so exactly one side deletes the block.
        last = shared_->out == 0;
    }
    for (uint8_t* data : kept) av_free(data);
    if (last) delete shared_;
}

bool PicturePool::Fill(AVFrame& picture) {
    if (!shared_) return false;
    uint8_t* data = nullptr;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (!shared_->kept.empty()) {
            data = shared_->kept.back();
            shared_->kept.pop_back();
        } else if ((data = static_cast<uint8_t*>(av_malloc(shared_->bytes)))) {
            ++shared_->made;
        }
        if (data) ++shared_->out;
    }
    if (!data) return false;
    AVBufferRef* buffer = av_buffer_create(data, shared_->bytes, &PicturePool::Return, shared_, 0);
    if (!buffer) {
        // No reference exists to run the callback, so this direct call undoes the ++out above.
        Return(shared_, data);
        return false;
    }
    av_image_fill_arrays(picture.data, picture.linesize, data, format_, width_, height_, kLineAlign);
    picture.buf[0] = buffer;
    picture.format = format_;
    picture.width = width_;
    picture.height = height_;
    return true;
}

void PicturePool::Return(void* opaque, uint8_t* data) {
    auto* shared = static_cast<Shared*>(opaque);
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        --shared->out;
        if (!shared->poolGone && shared->kept.size() < kKeptBuffers) {
            shared->kept.push_back(data);
            // Null marks the buffer as kept, which makes the av_free below do nothing.
            data = nullptr;
        }
        last = shared->poolGone && shared->out == 0;
    }
    av_free(data);
    // Deleted only after the guard's scope has ended, since the mutex is part of the block.
    if (last) delete shared;
}

size_t PicturePool::BuffersMade() const {
    if (!shared_) return 0;
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->made;
}

}  // namespace bcast
