#pragma once
// The IP-camera module's source: a vcapture::IAVSource reading one network camera. open starts
// one worker that connects, decodes and delivers until close; a lost or failed connection is
// tried again every kRetryMs. Pictures are packed 24-bit BGR at the viewport size, rows from the
// top; sound is interleaved signed 16-bit stereo at 44100 Hz in records of at most 16,384 bytes.
// Deliveries run on the worker; setting a callback waits for a delivery in progress, and none
// runs once close has returned. A worker stuck in a call that cannot be interrupted (a name
// lookup) is left behind by close after kCloseTimeoutMs, its callbacks cleared; it holds what it
// uses through shared ownership, and the module is never unloaded (linked "nodelete").
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sys/thread.h"
#include "video/sources/avlink/av_source.h"

namespace trelcam {

inline constexpr uint32_t kRetryMs = 2000;
inline constexpr uint32_t kCloseTimeoutMs = 2000;

class NetworkCamera final : public vcapture::IAVSource {
public:
    NetworkCamera() = default;
    ~NetworkCamera() override;

    bool setTarget(const std::string& target) override;
    void setViewport(int32_t width, int32_t height) override;
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int64_t getScrollPosition(int32_t& x, int32_t& y) override;
    void setScrollPosition(int32_t, int32_t) override {}
    bool select(const std::string&) override { return false; }
    void setImageFormat(int32_t format) override { shared_->imageFormat = format; }
    void setAudioFormat(const vcapture::AudioFormatDesc&) override {}
    bool open() override;
    void close() override;
    void pause() override { shared_->paused = true; }
    void resume() override { shared_->paused = false; }
    void setVideoCallback(vcapture::AVDataCallback callback, void* user) override;
    void setAudioCallback(vcapture::AVDataCallback callback, void* user) override;
    int32_t getResultCode() override { return 0; }
    std::string getTarget() override;
    std::string getSelector() override { return {}; }
    void getViewport(int32_t& width, int32_t& height) override;
    void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    int32_t getImageFormat() override { return shared_->imageFormat; }
    void getAudioFormat(vcapture::AudioFormatDesc& format) override { format = {}; }
    bool isOpen() override { return worker_.Joinable(); }
    std::string getText() override { return {}; }
    bool isReady() override { return shared_->pictures.load() > 0; }
    void setText(const std::string&) override {}
    void Update() override {}
    bool isPaused() override { return shared_->paused; }

private:
    struct Callback {
        vcapture::AVDataCallback function;
        void* user = nullptr;
    };
    // Everything the worker touches.
    struct Shared {
        std::mutex settingsLock;
        std::string target;
        int32_t viewport[2] = {1280, 720};
        int32_t rect[4] = {0, 0, 1280, 720};
        std::atomic<int32_t> imageFormat{0};
        std::atomic<bool> paused{false};
        std::atomic<int64_t> pictures{0};

        std::mutex deliveryLock;  // held during every callback and every change of one
        Callback video, audio;

        void deliver(Callback Shared::*callback, const uint8_t* bytes, int32_t count);
        void getViewport(int32_t& width, int32_t& height);
    };

    static void Run(const platform::sys::StopToken& stop, Shared& shared, const std::string& target);

    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    platform::sys::Thread worker_;
};

}  // namespace trelcam
