#pragma once
// The interface of a producer of pictures and sound that lives outside the main program: the
// page renderer behind the shared-memory link (shr_avsource) and the IP-camera module's source.
// Its operations are called by slot position across a module boundary: never reorder, insert
// or remove one, and build every implementation against this header and the same standard
// library (the texts are std::string, the callbacks std::function).
#include <cstdint>
#include <functional>
#include <string>

namespace vcapture {

// Sample rate, bits per sample, channel count, in this order.
struct AudioFormatDesc {
    int32_t sampleRate = 44100;
    int32_t bitsPerSample = 16;
    int32_t channels = 2;
};

// Receives one record: its bytes, their count and the user value given with the callback.
// Runs on the producer's reader thread; the bytes are valid only during the call. An empty
// callback means nobody receives.
using AVDataCallback = std::function<void(const uint8_t* bytes, int32_t count, void* user)>;

class IAVSource {
public:
    virtual ~IAVSource() = default;
    virtual bool setTarget(const std::string& target) = 0;
    virtual void setViewport(int32_t width, int32_t height) = 0;
    virtual void setRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual int64_t getScrollPosition(int32_t& x, int32_t& y) = 0;
    virtual void setScrollPosition(int32_t first, int32_t second) = 0;
    virtual bool select(const std::string& selector) = 0;
    // 0: packed 24-bit BGR pictures; any other value: 32-bit BGRA.
    virtual void setImageFormat(int32_t format) = 0;
    virtual void setAudioFormat(const AudioFormatDesc& format) = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void setVideoCallback(AVDataCallback callback, void* user) = 0;
    virtual void setAudioCallback(AVDataCallback callback, void* user) = 0;
    virtual int32_t getResultCode() = 0;
    virtual std::string getTarget() = 0;
    virtual std::string getSelector() = 0;
    virtual void getViewport(int32_t& width, int32_t& height) = 0;
    virtual void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
    virtual int32_t getImageFormat() = 0;
    virtual void getAudioFormat(AudioFormatDesc& format) = 0;
    virtual bool isOpen() = 0;
    virtual std::string getText() = 0;
    virtual bool isReady() = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void Update() = 0;
    virtual bool isPaused() = 0;
};

}  // namespace vcapture
