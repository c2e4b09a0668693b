/*
 * Delivers composed frames to a callback as packed BGR and writes requested snapshots. deliver
 * converts the picture into the canvas's read-back memory, handOver passes that memory to the
 * callback, and the snapshot is written from the same pixels. The callback, its user value and the
 * last size share callbackLock_, while the predicate is atomic.
 */
#include "video/compositor/memory_renderer.h"

#include <opencv2/imgcodecs.hpp>

#include "base/kv_except.h"
#include "platform/gfx/convert.h"
#include "video/compositor/canvas.h"

namespace vcapture {

// The mutex name, callback and predicate play no part in the comparison.
bool CMMFMemoryRenderer::isEqual(const IVideoRenderer& other) const {
    if (this == &other) return true;
    const auto* memory = dynamic_cast<const CMMFMemoryRenderer*>(&other);
    if (!memory) return IVideoRenderer::isEqual(other);
    return pixelLayout_ == memory->pixelLayout_ && buffer_ == memory->buffer_ && bufferSize_ == memory->bufferSize_ &&
           getKind() == memory->getKind();
}

void CMMFMemoryRenderer::assign(const IVideoRenderer& other) {
    if (this == &other) return;
    if (const auto* memory = dynamic_cast<const CMMFMemoryRenderer*>(&other)) {
        pixelLayout_ = memory->pixelLayout_;
        buffer_ = memory->buffer_;
        bufferSize_ = memory->bufferSize_;
        // An empty name is passed as null, which only closes the current mutex instead of trying
        // to open one without a name. If opening throws, the base part below is not assigned.
        setMutexName(memory->mutexName_.empty() ? nullptr : memory->mutexName_.c_str());
    }
    IVideoRenderer::assign(other);
}

void CMMFMemoryRenderer::setBuffer(void* buffer, int32_t size) {
    buffer_ = buffer;
    bufferSize_ = size;
}

void CMMFMemoryRenderer::setMutexName(const char* name) {
    mutex_.Close();
    mutexName_.clear();
    if (!name) return;
    mutexName_ = name;
    if (!mutex_.Open(mutexName_)) throw CKVExcept("IMemoryRenderer: Failed to create or open memory synchronisation object");
}

void CMMFMemoryRenderer::getLastFrameSize(int32_t& width, int32_t& height) const {
    std::lock_guard<std::mutex> lock(callbackLock_);
    width = lastWidth_;
    height = lastHeight_;
}

void CMMFMemoryRenderer::setFrameCallback(FrameCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(callbackLock_);
    callback_ = callback;
    user_ = user;
}

bool CMMFMemoryRenderer::framesWanted() const {
    // Loaded once, so the test and the call use the same pointer even if another thread replaces
    // it in between.
    const FramesWantedPredicate predicate = predicate_.load();
    return !predicate || predicate() > 0;
}

void CMMFMemoryRenderer::handOver(const uint8_t* bgr, int32_t width, int32_t height) {
    FrameCallback callback;
    void* user;
    {
        // Copied under the lock but called after it, so the callback may itself use
        // setFrameCallback or getLastFrameSize without deadlocking. A callback replaced in between
        // can still get this frame.
        std::lock_guard<std::mutex> lock(callbackLock_);
        callback = callback_;
        user = user_;
        if (callback) {
            lastWidth_ = width;
            lastHeight_ = height;
        }
    }
    if (callback) {
        // A 1920 x 1080 frame has a stride of 5760 and a size of 6220800 bytes.
        const FrameReadyInfo info{kPixelLayoutBgr24, bgr, 3, 3 * width * height, 3 * width, width, height};
        callback(&info, user);
    }
}

void CMMFMemoryRenderer::deliverFallback(const uint8_t* bgr, int32_t width, int32_t height) {
    if (framesWanted()) handOver(bgr, width, height);
}

bool CMMFMemoryRenderer::deliver(CMMFCanvas& canvas, platform::gfx::ConstImageView picture) {
    const bool wanted = framesWanted();
    if (!wanted && !canvas.snapshotPending()) return false;
    platform::gfx::Surface* readBack = canvas.readBack();
    if (!picture.data || !readBack) return false;
    if (platform::gfx::SizeI{picture.width, picture.height} != readBack->Size()) return false;
    const int32_t width = readBack->Width();
    const int32_t height = readBack->Height();
    // The picture is converted straight into the read-back picture's memory, whose rows are
    // wide enough for the packed BGR rows of 3 x width bytes: one parallel pass, no copy.
    uint8_t* bgr = readBack->Data();
    platform::gfx::ReadBackBgr(picture, bgr, ptrdiff_t(width) * 3);
    handOver(bgr, width, height);
    // Taken only now, so a frame skipped above leaves the request for a later one.
    const std::string snapshot = canvas.takeSnapshotPath();
    if (!snapshot.empty()) {
        // A path OpenCV cannot write (unknown extension, missing folder) is not reported.
        try {
            cv::imwrite(snapshot, cv::Mat(height, width, CV_8UC3, bgr, size_t(width) * 3));
        } catch (const cv::Exception&) {
        }
    }
    return true;
}

}  // namespace vcapture
