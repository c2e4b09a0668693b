#pragma once
// The IP-camera source (kind 7): shows a network camera, given by its URL, on its layer and feeds
// the camera's sound into its scene's mixer. The network and decoding work is the IP-camera
// module's (libtrelcam.so, loaded for each run): its camera object delivers packed 24-bit BGR
// pictures at the source's size and 16-bit stereo 44100 Hz sound. Until the first picture
// arrives a loading thread plays the data folder's "loading.gif" on the layer.
//
// Threads: the caller's (UI or core) for start, stop, the setters, the thumbnail and the
// connection test; the module's worker delivers pictures and sound; the loading thread while it
// plays. The source lock orders the thumbnail and every hand-over to the layer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/sources/loading_animation.h"

namespace vcapture {

class IAVSource;
class IpCameraModule;

class IIpCameraSource : public ICaptureSource {
public:
    using ICaptureSource::ICaptureSource;
    // The URL (the source's path) into buffer, at most size - 1 bytes and a terminating zero.
    virtual void getUrl(char* buffer, size_t size) const = 0;
    // The size of the camera's pictures from now on; sent to a running camera. Sides below 1
    // are refused and leave the old size.
    virtual void setSize(int32_t width, int32_t height) = 0;
    // width x height packed 24-bit BGR scaled (bilinear) from the first picture that was not all
    // black; false while there is none, and for sizes no picture can have.
    virtual bool getThumbnail(int32_t width, int32_t height, uint8_t* buffer) = 0;
    // Whether the camera at the URL delivers a picture within kTestTimeoutMs.
    virtual bool testConnection() = 0;
    // The scene's mixer (not owned); the camera's sound goes there under track kAudioTrack.
    virtual void setMixer(acapture::IAudioMixer* mixer) = 0;
    virtual acapture::IAudioMixer* getMixer() const = 0;
};

class CIpCameraSource final : public IIpCameraSource {
public:
    static constexpr int32_t kAudioTrack = 4;
    static constexpr int32_t kLevelKindIpCamera = 4;
    static constexpr uint32_t kTestTimeoutMs = 5000;
    static constexpr uint32_t kLoadingStopTimeoutMs = 2000;

    // modulePaths: where the IP-camera module is looked for, in order.
    explicit CIpCameraSource(CMMFLayer& layer, std::vector<std::string> modulePaths = DefaultModulePaths());
    ~CIpCameraSource() override;

    static std::vector<std::string> DefaultModulePaths();

    // Loads the module and opens a camera object on the URL; nothing when running already or the
    // URL is empty. Without the module, or when it gives no camera object, the source stays
    // stopped.
    void start() override;
    // Closes the camera object (no delivery after this), unloads the module and ends the loading
    // animation.
    void stop() override;
    void setPaused(bool paused) override;
    void setActive(bool active) override;
    CMMFLayer* getLayer() override { return layer_; }

    void getUrl(char* buffer, size_t size) const override;
    void setSize(int32_t width, int32_t height) override;
    bool getThumbnail(int32_t width, int32_t height, uint8_t* buffer) override;
    bool testConnection() override;
    void setMixer(acapture::IAudioMixer* mixer) override { mixer_.store(mixer); }
    acapture::IAudioMixer* getMixer() const override { return mixer_.load(); }

    // Whether the loading animation plays (from start until the first picture or stop).
    bool isLoading() const { return loading_.Joinable() && !loading_.Finished(); }

private:
    void onVideoFrame(const uint8_t* data, int32_t count);
    void onAudioSamples(const uint8_t* data, int32_t count);
    // Sends pause or resume to a running camera object.
    void sendPausedState(bool paused);
    // Hands the URL, size and picture format to a new camera object and opens it.
    void openCamera(IAVSource& camera) const;

    CMMFLayer* const layer_;
    const std::vector<std::string> modulePaths_;
    const std::shared_ptr<LoadingShared> shared_;
    std::unique_ptr<IpCameraModule> module_;  // while running
    std::unique_ptr<IAVSource> camera_;       // while running; destroyed before the module
    std::mutex cameraLock_;                   // orders the calls on the camera object
    std::atomic<acapture::IAudioMixer*> mixer_{nullptr};
    std::vector<uint8_t> thumbnail_;  // under the source lock: BGR
    int32_t thumbnailWidth_ = 0, thumbnailHeight_ = 0;
    bool thumbnailTaken_ = false;     // under the source lock
    platform::sys::Thread loading_;
};

class CVideoContext;
// The factory's creator of kind 7.
ICaptureSource* CreateIpCameraSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
