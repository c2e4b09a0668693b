/*
 * Runs a network camera on a worker thread that connects, delivers and connects again until it is
 * stopped. Settings and callbacks live in a Shared object held by both the camera and the worker.
 * settingsLock covers the target, viewport and rectangle; deliveryLock covers the callbacks and is
 * held while one runs.
 */
#include "video/sources/trelcam/network_camera.h"

#include "video/sources/trelcam/camera_connection.h"
#include "video/sources/trelcam/log_address.h"

namespace trelcam {

NetworkCamera::~NetworkCamera() { close(); }

bool NetworkCamera::setTarget(const std::string& target) {
    std::lock_guard<std::mutex> guard(shared_->settingsLock);
    shared_->target = target;
    return true;
}

std::string NetworkCamera::getTarget() {
    std::lock_guard<std::mutex> guard(shared_->settingsLock);
    return shared_->target;
}

void NetworkCamera::setViewport(int32_t width, int32_t height) {
    // Sizes below 1 are ignored and the earlier viewport stays, as the picture buffer is sized
    // from it.
    if (width < 1 || height < 1) return;
    std::lock_guard<std::mutex> guard(shared_->settingsLock);
    shared_->viewport[0] = width;
    shared_->viewport[1] = height;
}

void NetworkCamera::getViewport(int32_t& width, int32_t& height) { shared_->getViewport(width, height); }

void NetworkCamera::Shared::getViewport(int32_t& width, int32_t& height) {
    std::lock_guard<std::mutex> guard(settingsLock);
    width = viewport[0];
    height = viewport[1];
}

void NetworkCamera::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> guard(shared_->settingsLock);
    shared_->rect[0] = x;
    shared_->rect[1] = y;
    shared_->rect[2] = width;
    shared_->rect[3] = height;
}

void NetworkCamera::getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    std::lock_guard<std::mutex> guard(shared_->settingsLock);
    x = shared_->rect[0];
    y = shared_->rect[1];
    width = shared_->rect[2];
    height = shared_->rect[3];
}

int64_t NetworkCamera::getScrollPosition(int32_t& x, int32_t& y) {
    x = y = 0;
    return 0;
}

// Waits for a delivery in progress, so the old callback is not running once this returns. Calling
// it from inside a callback would deadlock, because deliver holds the same lock.
void NetworkCamera::setVideoCallback(vcapture::AVDataCallback callback, void* user) {
    std::lock_guard<std::mutex> guard(shared_->deliveryLock);
    shared_->video = {std::move(callback), user};
}

void NetworkCamera::setAudioCallback(vcapture::AVDataCallback callback, void* user) {
    std::lock_guard<std::mutex> guard(shared_->deliveryLock);
    shared_->audio = {std::move(callback), user};
}

// The member pointer picks the video or audio callback, so both share the pause check and the
// lock.
void NetworkCamera::Shared::deliver(Callback Shared::*callback, const uint8_t* bytes, int32_t count) {
    if (paused) return;
    std::lock_guard<std::mutex> guard(deliveryLock);
    const Callback& to = this->*callback;
    if (to.function) to.function(bytes, count, to.user);
}

bool NetworkCamera::open() {
    const std::string target = getTarget();
    // A worker not yet joined blocks a second start; close has to come first.
    if (target.empty() || worker_.Joinable()) return false;
    shared_->pictures = 0;
    std::shared_ptr<Shared> shared = shared_;
    // The worker holds its own reference to the shared state, which therefore outlives the camera
    // if close gives up waiting. The target is a copy, so setTarget takes effect at the next open.
    return worker_.Start("trelcam", [shared, target](const platform::sys::StopToken& stop) { Run(stop, *shared, target); });
}

void NetworkCamera::close() {
    worker_.RequestStop();
    if (worker_.Join(kCloseTimeoutMs)) return;
    LogLine("camera " + AddressWithoutUser(getTarget()) + ": the worker did not end within 2 s; left to end alone");
    // Waits for a delivery in progress; the worker left behind never calls back again.
    std::lock_guard<std::mutex> guard(shared_->deliveryLock);
    // Emptied callbacks make deliver do nothing, even if the worker is still reading.
    shared_->video = {};
    shared_->audio = {};
}

void NetworkCamera::Run(const platform::sys::StopToken& stop, Shared& shared, const std::string& target) {
    const std::string shown = AddressWithoutUser(target);
    do {
        // Each attempt gets a new connection, and it is destroyed at the end of the loop body, so
        // the camera is disconnected before the pause begins.
        CameraConnection connection({
            [&stop] { return stop.StopRequested(); },
            [&shared](int32_t& width, int32_t& height) { shared.getViewport(width, height); },
            [&shared](const uint8_t* bytes, int32_t count) {
                // Counts pictures decoded, including those that deliver drops while paused or
                // without a callback.
                ++shared.pictures;
                shared.deliver(&Shared::video, bytes, count);
            },
            [&shared](const uint8_t* bytes, int32_t count) { shared.deliver(&Shared::audio, bytes, count); },
        });
        std::string why;
        if (connection.open(target, why)) {
            LogLine("connected to " + shown);
            why = connection.pump();
        }
        // A requested stop ends the loop before the line that announces another try.
        if (stop.StopRequested()) break;
        LogLine("camera " + shown + ": " + why + "; trying again in 2 s");
    } while (!stop.SleepFor(kRetryMs));
}

}  // namespace trelcam
