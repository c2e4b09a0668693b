#pragma once
// Picture buffers of one format and size, reused: an encoder converts every frame into a picture
// of a megabyte or more, and a fresh block per frame, freed on whichever thread lets go of it
// last, leaves the allocator's per-thread arenas holding ever more memory between peaks.
//
//   PicturePool pool(AV_PIX_FMT_YUV420P, 1280, 720);
//   FramePtr picture(av_frame_alloc());
//   if (pool.Fill(*picture)) ...  // its buffer goes back to the pool with its last reference
//
// Fill may be called from one thread at a time; the buffers may be released on any thread. The
// pool keeps as many buffers as were ever out at once, and frees them when it is gone and the
// last of them is back.
#include <cstddef>
#include <memory>

#include "broadcast/engine/ffmpeg.h"

namespace bcast {

class PicturePool {
public:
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
    static AVBufferRef* Allocate(void* shared, size_t size);
    static void Release(void* shared);

    const AVPixelFormat format_;
    const int width_;
    const int height_;
    Shared* shared_ = nullptr;  // owned by the FFmpeg pool, freed with it
    AVBufferPool* pool_ = nullptr;
};

}  // namespace bcast
