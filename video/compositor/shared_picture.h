#pragma once
// A picture a capture source keeps writing and a layer draws in place of its frame ring (screen
// and window capture): the source replaces the pixels under the lock, the canvas thread draws
// the latest ones under the same lock. Both hold it by shared_ptr, so either may go first.
#include <mutex>

#include "platform/gfx/image.h"

namespace vcapture {

struct SharedPicture {
    std::mutex lock;
    platform::gfx::Surface picture;
    // Every pixel has alpha 255 (captured pixels are): the compositor then looks for no
    // transparency. Written with the pixels, under the lock.
    bool opaque = false;
    // Counts the pictures written (under the lock): the same serial is the same pixels.
    uint64_t serial = 0;
};

}  // namespace vcapture
