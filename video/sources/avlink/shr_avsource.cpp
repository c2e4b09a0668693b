/*
 * Holds the current values of one source and turns calls on it into commands. A setter that has a
 * command sends its payload through the endpoint and then hands the same bytes to Apply, so sent
 * and received values are stored by the same code. The texts, sizes and formats are guarded by
 * valuesLock_, while the open, paused, ready and update flags are atomics that can be read without
 * it. The lock is not held during a send, so a slow one does not block the getters.
 */
#include "video/sources/avlink/shr_avsource.h"

#include "video/sources/avlink/access.h"

namespace avlink {

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

shr_avsource::shr_avsource(i_access& access, int32_t connectionId) : access_(access), connectionId_(connectionId) {}

bool shr_avsource::SendAndKeep(Command command, std::span<const uint8_t> payload) {
    // Settings may go out before the link is open; these four need it open.
    const bool needsOpen = command == Command::kPause || command == Command::kResume || command == Command::kUpdate ||
                           command == Command::kSetScrollPosition;
    // Nothing is stored when the send fails, so the getters go on giving the previous value.
    if (access_.send(command, payload, needsOpen) != i_access::SendResult::kSent) return false;
    Apply(ReceivedCommand{command, payload, {}});
    return true;
}

bool shr_avsource::setTarget(const std::string& target) { return SendAndKeep(Command::kSetTarget, Bytes(target)); }

void shr_avsource::setViewport(int32_t width, int32_t height) {
    SendAndKeep(Command::kSetViewport, IntPayload({width, height}));
}

void shr_avsource::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> guard(valuesLock_);
    // Local to this process: no command carries the rectangle.
    rectX_ = x, rectY_ = y, rectWidth_ = width, rectHeight_ = height;
}

int64_t shr_avsource::getScrollPosition(int32_t& x, int32_t& y) {
    x = y = 0;
    return 0;
}

void shr_avsource::setScrollPosition(int32_t first, int32_t second) {
    // setScrollPosition(0, 300) puts 300 at offset 0 and 0 at offset 4.
    SendAndKeep(Command::kSetScrollPosition, IntPayload({second, first}));
}

bool shr_avsource::select(const std::string& selector) {
    const i_access::SendResult result = access_.send(Command::kSelect, Bytes(selector), false);
    if (result == i_access::SendResult::kSent) Apply(ReceivedCommand{Command::kSelect, Bytes(selector), {}});
    // True does not mean sent: a selector that failed for a reason other than its length also
    // gives true, and is not stored.
    return result != i_access::SendResult::kTooLarge;
}

void shr_avsource::setImageFormat(int32_t format) { SendAndKeep(Command::kSetImageFormat, IntPayload({format})); }

void shr_avsource::setAudioFormat(const vcapture::AudioFormatDesc& format) {
    // Apply reads the fields back in this order: 48000, 16 and 2 sit at offsets 0, 4 and 8.
    SendAndKeep(Command::kSetAudioFormat, IntPayload({format.sampleRate, format.bitsPerSample, format.channels}));
}

bool shr_avsource::open() { return access_.openLink(); }
void shr_avsource::close() { access_.closeLink(); }
void shr_avsource::pause() { SendAndKeep(Command::kPause, {}); }
void shr_avsource::resume() { SendAndKeep(Command::kResume, {}); }
void shr_avsource::Update() { SendAndKeep(Command::kUpdate, {}); }

void shr_avsource::setVideoCallback(vcapture::AVDataCallback callback, void* user) { video_->Set(std::move(callback), user); }
void shr_avsource::setAudioCallback(vcapture::AVDataCallback callback, void* user) { audio_->Set(std::move(callback), user); }

bool shr_avsource::isReady() {
    // No answer counts as not ready, and overwrites a ready flag kept earlier.
    const bool ready = access_.askReady().value_or(false);
    ready_.store(ready);
    return ready;
}

// Reads the integers without checking the payload length: ReadCommandRecord has checked it for
// received commands, and the setters pass IntPayload the matching number of values.
void shr_avsource::Apply(const ReceivedCommand& command) {
    std::lock_guard<std::mutex> guard(valuesLock_);
    const uint8_t* p = command.payload.data();
    switch (command.command) {
    case Command::kSetTarget: target_ = Text(command.payload); break;
    case Command::kSelect: selector_ = Text(command.payload); break;
    case Command::kSetViewport: viewportWidth_ = GetI32(p), viewportHeight_ = GetI32(p + 4); break;
    case Command::kSetImageFormat: imageFormat_ = GetI32(p); break;
    case Command::kSetAudioFormat: audioFormat_ = {GetI32(p), GetI32(p + 4), GetI32(p + 8)}; break;
    // Several updates before clearUpdatePending() merge into one.
    case Command::kUpdate: updatePending_.store(true); break;
    case Command::kClose: open_.store(false); break;
    case Command::kPause: paused_.store(true); break;
    case Command::kResume: paused_.store(false); break;
    case Command::kIsReady:
    case Command::kSetScrollPosition: break;  // nothing kept: the far end answers or scrolls
    }
}

std::string shr_avsource::getTarget() {
    // The copy is made under the lock, because Apply may replace the string on another thread.
    std::lock_guard<std::mutex> guard(valuesLock_);
    return target_;
}

std::string shr_avsource::getSelector() {
    std::lock_guard<std::mutex> guard(valuesLock_);
    return selector_;
}

void shr_avsource::getViewport(int32_t& width, int32_t& height) {
    // One lock covers both, so width and height belong to the same setting.
    std::lock_guard<std::mutex> guard(valuesLock_);
    width = viewportWidth_, height = viewportHeight_;
}

void shr_avsource::getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    std::lock_guard<std::mutex> guard(valuesLock_);
    x = rectX_, y = rectY_, width = rectWidth_, height = rectHeight_;
}

int32_t shr_avsource::getImageFormat() {
    std::lock_guard<std::mutex> guard(valuesLock_);
    return imageFormat_;
}

void shr_avsource::getAudioFormat(vcapture::AudioFormatDesc& format) {
    std::lock_guard<std::mutex> guard(valuesLock_);
    format = audioFormat_;
}

std::string shr_avsource::getText() {
    std::lock_guard<std::mutex> guard(valuesLock_);
    return text_;
}

void shr_avsource::setText(const std::string& text) {
    std::lock_guard<std::mutex> guard(valuesLock_);
    // Kept here and not sent, as no command carries this text.
    text_ = text;
}

}  // namespace avlink
