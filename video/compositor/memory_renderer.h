#pragma once
// The renderer that receives every composed frame of its scene on the CPU as packed 24-bit BGR.
// The canvas thread reads the canvas back for it and calls its frame callback while frames are
// wanted (or a snapshot is pending).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/gfx/image.h"
#include "platform/sys/named_mutex.h"
#include "video/compositor/video_renderer.h"

namespace vcapture {

class CMMFCanvas;

enum : int32_t { kPixelLayoutBgr24 = 1, kPixelLayoutBgra32 = 2 };

// A composed frame handed to the frame callback; the pixels are valid only during the call.
struct FrameReadyInfo {
    int32_t pixelLayout;    // 1 = packed 24-bit BGR
    const uint8_t* pixels;  // top row first
    int32_t bytesPerPixel;  // 3
    int32_t size;           // 3 x width x height
    int32_t stride;         // 3 x width
    int32_t width;
    int32_t height;
};

using FrameCallback = void (*)(const FrameReadyInfo* frame, void* user);
// Asked before each read-back: 0 or less means no frame is wanted.
using FramesWantedPredicate = int32_t (*)();

class IMemoryRenderer : public IVideoRenderer {
public:
    IMemoryRenderer() : IVideoRenderer(kRendererMemory) {}

    virtual void setBuffer(void* buffer, int32_t size) = 0;
    // Closes the current mutex; a null name stops there, otherwise creates or opens the mutex
    // of that name (throws CKVExcept when that fails; the name stays stored).
    virtual void setMutexName(const char* name) = 0;
    virtual const char* getMutexName() const = 0;
    virtual void* getBuffer() const = 0;
    virtual int32_t getPixelLayout() const = 0;
    virtual void getLastFrameSize(int32_t& width, int32_t& height) const = 0;
    virtual void setFrameCallback(FrameCallback callback, void* user) = 0;
    virtual void setFramesWantedPredicate(FramesWantedPredicate predicate) = 0;
};

class CMMFMemoryRenderer : public IMemoryRenderer {
public:
    CMMFMemoryRenderer() = default;

    // Another memory renderer: the same object, or equal layout, buffer, buffer size and kind.
    bool isEqual(const IVideoRenderer& other) const override;
    // From another memory renderer also the layout, buffer and mutex name.
    void assign(const IVideoRenderer& other) override;

    void setBuffer(void* buffer, int32_t size) override;
    void setMutexName(const char* name) override;
    const char* getMutexName() const override { return mutexName_.c_str(); }
    void* getBuffer() const override { return buffer_; }
    int32_t getPixelLayout() const override { return pixelLayout_; }
    void getLastFrameSize(int32_t& width, int32_t& height) const override;
    void setFrameCallback(FrameCallback callback, void* user) override;
    void setFramesWantedPredicate(FramesWantedPredicate predicate) override { predicate_.store(predicate); }

    // Canvas thread: reads the canvas's picture back as packed BGR and hands it to the callback
    // when frames are wanted, and writes the canvas's pending snapshot. False when the renderer
    // was skipped.
    bool deliver(CMMFCanvas& canvas, platform::gfx::ConstImageView picture);
    // Canvas thread, for a canvas without pictures: hands the given (black) BGR frame to the
    // callback when frames are wanted.
    void deliverFallback(const uint8_t* bgr, int32_t width, int32_t height);

private:
    bool framesWanted() const;
    // Calls the callback (when set) with the frame and records its size.
    void handOver(const uint8_t* bgr, int32_t width, int32_t height);

    int32_t pixelLayout_ = kPixelLayoutBgr24;
    void* buffer_ = nullptr;
    int32_t bufferSize_ = 0;
    std::string mutexName_;
    platform::sys::NamedMutex mutex_;
    // The callback and its user value change together; the last frame size is read by others.
    mutable std::mutex callbackLock_;
    FrameCallback callback_ = nullptr;
    void* user_ = nullptr;
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
    std::atomic<FramesWantedPredicate> predicate_{nullptr};
};

}  // namespace vcapture
