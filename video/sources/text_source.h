#pragma once
// The text source (kind 6): a user text on its layer. Plain text the layer draws itself on every
// canvas pass through the text hook (drawText); outlined or scrolling text the source renders
// into a picture of the layer's size (text_picture.h) that its thread pushes into the layer.
// Blinking switches the layer's text-shown flag on and off.
//
//   auto* text = static_cast<ITextSource*>(context->createSource(kKindText));
//   text->setFormat(format);
//   text->setText("Live from the studio");
//   text->start();   // only while its scene is active
//
// Threads: setText, setFormat, start and stop on the caller's thread; the render thread; drawText
// on the canvas thread. The text and format are replaced whole under a short lock that drawText
// also takes; rendering has a lock of its own.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "base/text_format.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/sources/source_link.h"

namespace vcapture {

class ITextSource : public ICaptureSource {
public:
    ITextSource() : ICaptureSource(nullptr, kKindText) {}
    // In the picture path the new look shows at once.
    virtual void setText(const std::string& utf8) = 0;
    virtual void setFormat(const TextFormat& format) = 0;
    virtual std::string getText() const = 0;
    virtual TextFormat getFormat() const = 0;
};

class CTextSource final : public ITextSource, public ILayerText {
public:
    static constexpr uint32_t kFirstPushDelayMs = 500;
    static constexpr int32_t kIdleMs = 250;     // while muted
    static constexpr int32_t kScrollMs = 5;
    static constexpr int32_t kQuietMs = 50;     // between rounds for still text
    static constexpr int kQuietRenders = 5;     // renders of still text after the start
    static constexpr uint32_t kStopTimeoutMs = 1500;

    explicit CTextSource(CMMFLayer& layer, platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CTextSource() override;

    // Only while the layer's scene is active.
    void start() override;
    void stop() override;
    CMMFLayer* getLayer() override { return &layer_; }

    void setText(const std::string& utf8) override;
    void setFormat(const TextFormat& format) override;
    std::string getText() const override;
    TextFormat getFormat() const override;

    // Canvas thread: the plain path.
    void drawText(CMMFLayer& layer, platform::gfx::ImageView target) override;

    // Renders the picture path for the layer's present size and pushes it; nothing while stopped.
    void renderTextPicture();
    int32_t scrollPosition() const;

private:
    // One round of the render thread: how long to wait before the next, or -1 to end.
    int32_t renderRound(int& quietRenders);
    void pushPicture();
    static void Run(const platform::sys::StopToken& stop, std::shared_ptr<SourceLink<CTextSource>> link,
                    platform::sys::IClock& clock);

    CMMFLayer& layer_;
    platform::sys::IClock& clock_;
    mutable std::mutex lookLock_;
    std::string text_;
    TextFormat format_;
    mutable std::mutex renderLock_;
    LayerSize textArea_;
    cv::Mat layerPicture_;
    FrameMask mask_{1, {}};
    int32_t scrollPosition_;
    bool blinkShown_ = true;
    int32_t lastRotation_ = -1000;
    std::shared_ptr<SourceLink<CTextSource>> link_;
    platform::sys::Thread thread_;
};

// The factory's creator of kind 6.
ICaptureSource* CreateTextSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
