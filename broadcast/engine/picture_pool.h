#pragma once
// Picture buffers of one format and size, reused: an encoder converts every frame into a picture
// of a megabyte or more, and a fresh block per frame, freed on whichever thread lets go of it
// last, leaves the allocator's per-thread arenas holding ever more memory between peaks.
//
//   PicturePool pool(AV_PIX_FMT_YUV420P, 1280, 720);
//   FramePtr picture(av_frame_alloc());
//   if (pool.Fill(*picture)) ...  // its buffer goes back to the pool with its last reference
//
// Fill may be called from one thread at a time; buffers may come back on any thread. The pool
// keeps at most kKeptBuffers of those that come back (a backlog's extra buffers are freed), and
// a buffer that comes back after the pool is gone is freed.
#include <cstddef>

#include "broadcast/engine/ffmpeg.h"

namespace bcast {

class PicturePool {
public:
    static constexpr size_t kKeptBuffers = 4;

    PicturePool(AVPixelFormat format, int width, int height);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // Gives `picture` (with no buffer yet) the pool's format, size and planes in one pooled
    // buffer; false when there is no memory or the size is not a picture.
    bool Fill(AVFrame& picture);
    // How many buffers the pool has allocated so far.
    size_t BuffersMade() const;

private:
    struct Shared;
    static void Return(void* shared, uint8_t* data);

    const AVPixelFormat format_;
    const int width_;
    const int height_;
    Shared* shared_ = nullptr;  // freed by the pool or by the last buffer to come back
};

}  // namespace bcast
