#pragma once
// The image-file source (kind 3): a still picture, an animated GIF or WebP played frame by frame
// at its own pace, or a slideshow of 1280 x 720 slides that changes every few seconds. start
// prepares the pictures (a GIF's frames are decoded as they play); one thread of the source hands
// them to the layer while the delivery rule allows it.
//
//   auto* images = static_cast<IImageFileSource*>(context->createSource(kKindImageFiles));
//   images->setPath("/home/me/Pictures/logo.png");   // or the "images" and "interval" parameters
//   images->start();
//
// Threads: start, stop and the setters on the caller's thread; the source's thread for every
// delivery. They share the pictures under the source lock (SourceLink).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/source_registry.h"
#include "video/sources/source_link.h"

namespace platform::gfx {
class GifAnimation;
class WebpDecoder;
}  // namespace platform::gfx

namespace vcapture {

class CVideoContext;

class IImageFileSource : public ICaptureSource {
public:
    IImageFileSource() : ICaptureSource(nullptr, kKindImageFiles) {}
    // The path given to setPath, whole.
    virtual std::string getFileName() const = 0;
};

class CImageFileSource final : public IImageFileSource {
public:
    static constexpr int32_t kSlideWidth = 1280;
    static constexpr int32_t kSlideHeight = 720;
    static constexpr int32_t kDefaultIntervalMs = 3000;
    static constexpr int32_t kIdleMs = 250;            // muted passes and still re-sends
    static constexpr int32_t kWebpFrameMs = 100;       // whatever the file's own timing
    static constexpr int32_t kFirstFrameDelayMs = 100;  // a GIF frame storing no delay of its own
    static constexpr int kMaxFailedPasses = 60;        // the thread ends at the next failure
    static constexpr uint32_t kStopTimeoutMs = 500;

    enum class Mode { None, Still, AnimatedWebp, Slideshow, Gif };

    // layer may be null (nothing is shown). The clock paces the thread.
    explicit CImageFileSource(CMMFLayer* layer,
                              platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CImageFileSource() override;

    // Throws CKVExcept "File not found\n\"<path>\"" for a single file that is missing.
    void start() override;
    void stop() override;
    CMMFLayer* getLayer() override { return layer_; }
    std::string getFileName() const override { return getPath(); }

    Mode mode() const { return mode_; }
    size_t slideCount() const { return slides_.size(); }

    // Consecutive failed passes of all image sources of the process.
    static int FailedPasses();

private:
    void prepareSingleFile(const std::string& path);
    void prepareSlideshow(const capture::IParam& images);
    // One pass of the thread; returns how long to wait before the next, or -1 to end the thread.
    int32_t pass();
    // false: the pass failed.
    bool showNextFrame();
    void send(const platform::gfx::ConstImageView& picture);
    static void Run(const platform::sys::StopToken& stop, std::shared_ptr<SourceLink<CImageFileSource>> link,
                    platform::sys::IClock& clock);

    CMMFLayer* layer_;
    platform::sys::IClock& clock_;
    Mode mode_ = Mode::None;
    platform::gfx::Surface picture_;  // the still picture, or the animation's current frame
    std::vector<uint8_t> packed_;     // a picture's rows as the layer takes them
    std::vector<platform::gfx::Surface> slides_;
    int32_t slideIndex_ = 0;
    int32_t intervalMs_ = kDefaultIntervalMs;
    int32_t frameIndex_ = 0;
    int32_t frameDelayMs_ = kFirstFrameDelayMs;
    std::unique_ptr<platform::gfx::GifAnimation> gif_;
    std::unique_ptr<platform::gfx::WebpDecoder> webp_;
    std::shared_ptr<SourceLink<CImageFileSource>> link_;
    platform::sys::Thread thread_;
};

// The factory's creator of kind 3.
ICaptureSource* CreateImageFileSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
