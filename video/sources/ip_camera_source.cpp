/*
 * Connects a camera object from the loaded module to a layer, a mixer and a thumbnail. start loads
 * the module, sets both callbacks, opens the camera and starts the loading animation; a picture of
 * the expected byte count ends that animation and goes to the layer. cameraLock_ orders the calls
 * on the running camera object, while the shared source lock covers the size, the thumbnail and
 * the layer pointer. Where both are held, cameraLock_ is taken first, because closing the camera
 * under it waits for deliveries that take the source lock.
 */
#include "video/sources/ip_camera_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/gfx/image.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/sources/avlink/av_source.h"
#include "video/sources/ip_camera_module.h"

namespace vcapture {

namespace {

constexpr int32_t kImageFormatBgr = 0;

// Stops at the first non-zero byte, so an ordinary picture costs little and a wholly black one a
// full scan.
bool AllBlack(const uint8_t* data, size_t count) {
    return std::all_of(data, data + count, [](uint8_t byte) { return byte == 0; });
}

}  // namespace

std::vector<std::string> CIpCameraSource::DefaultModulePaths() { return IpCameraModule::DefaultPaths(); }

CIpCameraSource::CIpCameraSource(CMMFLayer& layer, std::vector<std::string> modulePaths)
    : IIpCameraSource(nullptr, kKindIpCamera),
      layer_(&layer),
      modulePaths_(std::move(modulePaths)),
      shared_(std::make_shared<LoadingShared>()) {
    size_ = {1280, 720};
    shared_->layer = layer_;
}

CIpCameraSource::~CIpCameraSource() {
    stop();
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        thumbnail_.clear();
        // The join in stop is bounded, so the loading thread may still run; it finds null here and
        // sends nothing more.
        shared_->layer = nullptr;
    }
    layer_->removeFromCanvas();
}

void CIpCameraSource::openCamera(IAVSource& camera) const {
    Size size;
    {
        // The size is copied out so that the source lock is free again before the camera is
        // called.
        std::lock_guard<std::mutex> guard(shared_->lock);
        size = size_;
    }
    camera.setTarget(getPath());
    camera.setViewport(size.width, size.height);
    camera.setImageFormat(kImageFormatBgr);
    // A camera that cannot be reached now may be later: the module keeps trying while open.
    camera.open();
}

void CIpCameraSource::start() {
    if (isRunning() || getPath()[0] == '\0') return;
    std::lock_guard<std::mutex> cameraGuard(cameraLock_);
    auto module = std::make_unique<IpCameraModule>(modulePaths_);
    if (!module->loaded()) return;
    std::unique_ptr<IAVSource> camera(module->createSource());
    if (!camera) return;
    // A picture of an earlier run must not end this run's animation at once.
    shared_->firstFrame.Reset();
    camera->setVideoCallback([](const uint8_t* data, int32_t count, void* user) {
        if (user) static_cast<CIpCameraSource*>(user)->onVideoFrame(data, count);
    }, this);
    camera->setAudioCallback([](const uint8_t* data, int32_t count, void* user) {
        if (user) static_cast<CIpCameraSource*>(user)->onAudioSamples(data, count);
    }, this);
    openCamera(*camera);
    // Pause and activity changes made before the start found no camera to tell, so the new one
    // gets the combined state here.
    if (isPaused() || !isActive()) camera->pause();
    module_ = std::move(module);
    camera_ = std::move(camera);

    setBit(kStateRunning, true);
    if (!StartLoadingAnimation(loading_, "IpCamLoading", shared_))
        setBit(kStateRunning, false);
}

void CIpCameraSource::stop() {
    {
        std::lock_guard<std::mutex> cameraGuard(cameraLock_);
        // Closing waits for a delivery in progress, which may hold the source lock: not under it.
        if (camera_) camera_->close();
        // The camera object's code lives in the library, so it must be destroyed before the module
        // unloads it.
        camera_.reset();
        module_.reset();
    }
    setBit(kStateRunning, false);
    ::StopThread(loading_, kLoadingStopTimeoutMs);
}

void CIpCameraSource::sendPausedState(bool paused) {
    std::lock_guard<std::mutex> cameraGuard(cameraLock_);
    if (!camera_) return;
    if (paused)
        camera_->pause();
    else
        camera_->resume();
}

void CIpCameraSource::setPaused(bool paused) {
    setBit(kStatePaused, paused);
    // The camera runs only when the source is both unpaused and active: setPaused(false) on an
    // inactive source still sends pause, and setActive(true) later sends resume.
    sendPausedState(paused || !isActive());
}

void CIpCameraSource::setActive(bool active) {
    setBit(kStateActive, active);
    sendPausedState(!active || isPaused());
}

void CIpCameraSource::getUrl(char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    const size_t length = std::min(std::strlen(getPath()), size - 1);
    std::memcpy(buffer, getPath(), length);
    buffer[length] = '\0';
}

void CIpCameraSource::setSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || !platform::gfx::Surface::WithinLimits(width, height)) return;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        size_ = {width, height};
    }
    // Taken only after the source lock is released: stop holds this lock while it waits for a
    // delivery, which may itself be waiting for the source lock.
    std::lock_guard<std::mutex> cameraGuard(cameraLock_);
    if (!camera_) return;
    camera_->setViewport(width, height);
    camera_->setRect(0, 0, width, height);
}

bool CIpCameraSource::getThumbnail(int32_t width, int32_t height, uint8_t* buffer) {
    if (width < 1 || height < 1 || !platform::gfx::Surface::WithinLimits(width, height) || !buffer) return false;
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!thumbnailTaken_) return false;
    const cv::Mat picture(thumbnailHeight_, thumbnailWidth_, CV_8UC3, thumbnail_.data());
    cv::Mat out(height, width, CV_8UC3, buffer);
    // The output already has the requested size and type, so resize writes straight into the
    // caller's buffer instead of allocating its own.
    cv::resize(picture, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return true;
}

bool CIpCameraSource::testConnection() {
    IpCameraModule module(modulePaths_);
    if (!module.loaded()) return false;
    std::unique_ptr<IAVSource> camera(module.createSource());
    if (!camera) return false;
    platform::sys::Event pictureArrived(false);
    camera->setVideoCallback([](const uint8_t*, int32_t, void* user) { static_cast<platform::sys::Event*>(user)->Set(); },
                             &pictureArrived);
    camera->setAudioCallback([](const uint8_t* data, int32_t count, void* user) {
        static_cast<CIpCameraSource*>(user)->onAudioSamples(data, count);
    }, this);
    openCamera(*camera);
    const bool arrived = pictureArrived.Wait(kTestTimeoutMs);
    camera->close();
    // The event is declared after the camera and would be destroyed before it, so the camera,
    // which holds its address, is released here first.
    camera.reset();
    return arrived;
}

void CIpCameraSource::onVideoFrame(const uint8_t* data, int32_t count) {
    if (!mayDeliver()) return;
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Tightly packed BGR is expected: 1280 x 720 takes 2764800 bytes. After a size change,
    // pictures with another byte count are dropped and do not end the loading animation. The
    // product is formed in 64 bits so that it cannot overflow.
    if (int64_t(count) != int64_t(size_.width) * size_.height * 3) return;
    // Any shown picture ends the loading animation, also in a run after the thumbnail was taken.
    shared_->firstFrame.Set();
    // Taken once per source object and kept across runs; its own width and height are stored
    // because size_ may change later.
    if (!thumbnailTaken_ && !AllBlack(data, size_t(count))) {
        thumbnail_.assign(data, data + count);
        thumbnailWidth_ = size_.width;
        thumbnailHeight_ = size_.height;
        thumbnailTaken_ = true;
    }
    if (shared_->layer) shared_->layer->sendFrame(data, size_.width, size_.height, kPixelBgr24, nullptr);
}

void CIpCameraSource::onAudioSamples(const uint8_t* data, int32_t count) {
    // Loaded once, so the null check and the call use the same pointer even if setMixer changes it
    // in between.
    acapture::IAudioMixer* mixer = mixer_.load();
    if (count <= 0 || !mayDeliver() || !mixer) return;
    const AudioLevelInfo tag{kLevelKindIpCamera, nullptr, nullptr, 0.0f};
    mixer->pushSamples(kAudioTrack, data, size_t(count), &tag, false);
}

ICaptureSource* CreateIpCameraSource(CVideoContext&, CMMFLayer& layer) { return new CIpCameraSource(layer); }

}  // namespace vcapture
