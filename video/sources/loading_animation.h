#pragma once
// The loading animation a network source plays on its layer from its start until its first
// picture or its stop. The thread co-owns what it touches with the source, so a thread left
// running past its bounded join never reaches a freed source.
#include <memory>
#include <mutex>

#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "video/compositor/layer.h"

namespace vcapture {

// What a source shares with its loading thread.
struct LoadingShared {
    std::mutex lock;                         // the source lock
    CMMFLayer* layer = nullptr;              // under lock; null once the source is destroyed
    platform::sys::Event firstFrame{false};  // auto-reset: a picture of the source arrived
};

// Told of a loading picture the layer refused with an exception: its text, or null when it was
// no std::exception. Without one the exception ends the thread.
using LoadingPictureError = void (*)(const char* what);

// Starts `thread` playing "<user data>/loading.gif" on the shared layer until the first-frame
// event or the thread's stop; false when the thread did not start.
bool StartLoadingAnimation(platform::sys::Thread& thread, const char* name, std::shared_ptr<LoadingShared> shared,
                           LoadingPictureError onError = nullptr);

}  // namespace vcapture
