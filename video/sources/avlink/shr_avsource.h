#pragma once
// The link's implementation of vcapture::IAVSource, one inside each endpoint (i_access): it
// holds the values the commands carry and sends each command through its endpoint. In the
// client role (kestrava) a setter sends its command and keeps the value once sent; in the
// server role (brovix) the endpoint's command thread keeps the values it receives (Apply).
//
// What a command needs: setTarget, setViewport, select, setImageFormat and setAudioFormat need
// the COMMAND channel mapped; pause, resume, Update, isReady and setScrollPosition also need the
// endpoint open. Without them nothing is sent and nothing kept: setTarget answers false, select
// true, isReady false. A text over 988 bytes is never sent; setTarget and select answer false.
// Any thread may call; the values are guarded by one lock and the sending by the endpoint's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "video/sources/avlink/av_source.h"
#include "video/sources/avlink/callback_slot.h"
#include "video/sources/avlink/link_records.h"

namespace avlink {

class i_access;

class shr_avsource final : public vcapture::IAVSource {
public:
    shr_avsource(i_access& access, int32_t connectionId);

    bool setTarget(const std::string& target) override;
    void setViewport(int32_t width, int32_t height) override;
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Always 0, 0 and 0: the far end keeps the scroll position.
    int64_t getScrollPosition(int32_t& x, int32_t& y) override;
    // Sent as the second value, then the first.
    void setScrollPosition(int32_t first, int32_t second) override;
    bool select(const std::string& selector) override;
    void setImageFormat(int32_t format) override;
    void setAudioFormat(const vcapture::AudioFormatDesc& format) override;
    bool open() override;
    void close() override;
    void pause() override;
    void resume() override;
    void setVideoCallback(vcapture::AVDataCallback callback, void* user) override;
    void setAudioCallback(vcapture::AVDataCallback callback, void* user) override;
    int32_t getResultCode() override { return -1; }
    std::string getTarget() override;
    std::string getSelector() override;
    void getViewport(int32_t& width, int32_t& height) override;
    void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    int32_t getImageFormat() override;
    void getAudioFormat(vcapture::AudioFormatDesc& format) override;
    bool isOpen() override { return open_.load(); }
    std::string getText() override;
    // Asks the far end whether its content has loaded; the answer is also kept.
    bool isReady() override;
    void setText(const std::string& text) override;
    void Update() override;
    bool isPaused() override { return paused_.load(); }

    // Keeps the value a received (or sent) command carries.
    void Apply(const ReceivedCommand& command);
    void setOpenFlag(bool open) { open_.store(open); }
    // The ready flag the server's isReady reply reports.
    bool readyFlag() const { return ready_.load(); }
    void setReadyFlag(bool ready) { ready_.store(ready); }
    bool updatePending() const { return updatePending_.load(); }
    void clearUpdatePending() { updatePending_.store(false); }
    bool contentFlag() const { return content_; }
    int32_t connectionId() const { return connectionId_; }
    const std::shared_ptr<CallbackSlot>& videoSlot() const { return video_; }
    const std::shared_ptr<CallbackSlot>& audioSlot() const { return audio_; }

private:
    // Sends and, once sent, keeps the value. The answer says whether it was sent.
    bool SendAndKeep(Command command, std::span<const uint8_t> payload);

    std::atomic<bool> open_{false};
    std::shared_ptr<CallbackSlot> audio_ = std::make_shared<CallbackSlot>("audio");
    std::shared_ptr<CallbackSlot> video_ = std::make_shared<CallbackSlot>("video");
    i_access& access_;
    const bool content_ = true;
    std::atomic<bool> ready_{false};

    std::mutex valuesLock_;  // guards the values below
    int32_t imageFormat_ = 0;
    std::string target_;
    int32_t viewportWidth_ = 640, viewportHeight_ = 480;
    int32_t rectX_ = 0, rectY_ = 0, rectWidth_ = 640, rectHeight_ = 480;
    std::string selector_ = "body {background-color: bgr24(0, 0, 0); margin: 0px auto; overflow: hidden;}";
    std::string text_;
    vcapture::AudioFormatDesc audioFormat_;

    std::atomic<bool> paused_{false};
    std::atomic<bool> updatePending_{false};
    const int32_t connectionId_;
};

}  // namespace avlink
