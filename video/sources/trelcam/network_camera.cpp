#include "video/sources/trelcam/network_camera.h"

#include "video/sources/trelcam/camera_connection.h"
#include "video/sources/trelcam/log_address.h"

namespace trelcam {

NetworkCamera::~NetworkCamera() { close(); }

bool NetworkCamera::setTarget(const std::string& target) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    target_ = target;
    return true;
}

std::string NetworkCamera::getTarget() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return target_;
}

void NetworkCamera::setViewport(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return;
    std::lock_guard<std::mutex> guard(settingsLock_);
    viewport_[0] = width;
    viewport_[1] = height;
}

void NetworkCamera::getViewport(int32_t& width, int32_t& height) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    width = viewport_[0];
    height = viewport_[1];
}

void NetworkCamera::viewport(int32_t& width, int32_t& height) { getViewport(width, height); }

void NetworkCamera::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    rect_[0] = x;
    rect_[1] = y;
    rect_[2] = width;
    rect_[3] = height;
}

void NetworkCamera::getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    x = rect_[0];
    y = rect_[1];
    width = rect_[2];
    height = rect_[3];
}

int64_t NetworkCamera::getScrollPosition(int32_t& x, int32_t& y) {
    x = y = 0;
    return 0;
}

void NetworkCamera::setVideoCallback(vcapture::AVDataCallback callback, void* user) {
    std::lock_guard<std::mutex> guard(deliveryLock_);
    video_ = {std::move(callback), user};
}

void NetworkCamera::setAudioCallback(vcapture::AVDataCallback callback, void* user) {
    std::lock_guard<std::mutex> guard(deliveryLock_);
    audio_ = {std::move(callback), user};
}

void NetworkCamera::deliver(Callback& callback, const uint8_t* bytes, int32_t count) {
    if (paused_) return;
    std::lock_guard<std::mutex> guard(deliveryLock_);
    if (callback.function) callback.function(bytes, count, callback.user);
}

bool NetworkCamera::open() {
    const std::string target = getTarget();
    if (target.empty() || worker_.Joinable()) return false;
    pictures_ = 0;
    return worker_.Start("trelcam", [this, target](const platform::sys::StopToken& stop) { run(stop, target); });
}

void NetworkCamera::close() {
    // Every blocking call of the worker gives up once stop is asked, so this wait is short; it
    // has no bound because a callback must never run after close returns.
    worker_.RequestStop();
    worker_.Join(platform::sys::kInfinite);
}

void NetworkCamera::run(const platform::sys::StopToken& stop, const std::string& target) {
    const std::string shown = AddressWithoutUser(target);
    do {
        CameraConnection connection({
            [&stop] { return stop.StopRequested(); },
            [this](int32_t& width, int32_t& height) { viewport(width, height); },
            [this](const uint8_t* bytes, int32_t count) {
                ++pictures_;
                deliver(video_, bytes, count);
            },
            [this](const uint8_t* bytes, int32_t count) { deliver(audio_, bytes, count); },
        });
        std::string why;
        if (connection.open(target, why)) {
            LogLine("connected to " + shown);
            why = connection.pump();
        }
        if (stop.StopRequested()) break;
        LogLine("camera " + shown + ": " + why + "; trying again in 2 s");
    } while (!stop.SleepFor(kRetryMs));
}

}  // namespace trelcam
