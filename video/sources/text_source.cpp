/*
 * Shows a text on a layer by two routes. Plain text is drawn when the canvas calls drawText
 * through the hook; picture text goes through renderTextPicture, which fills layerPicture_, and
 * pushPicture, which sends it. The thread in Run repeats renderRound, whose return value sets the
 * pause before the next round. lookLock_ covers the text and format, renderLock_ the picture, its
 * size and the scroll position.
 */
#include "video/sources/text_source.h"


#include "base/stop_thread.h"
#include "platform/gfx/text.h"
#include "platform/sys/event.h"
#include "platform/x11/keep_awake.h"
#include "video/compositor/video_context.h"
#include "video/sources/text_picture.h"
#include "video/sources/text_preparation.h"

namespace vcapture {

CTextSource::CTextSource(CMMFLayer& layer, platform::sys::IClock& clock)
    : layer_(layer), clock_(clock), textArea_(layer.getSize()), scrollPosition_(kScrollUnset) {}

CTextSource::~CTextSource() {
    stop();
    // No new canvas pass draws through the hook; removing the layer waits for one in progress.
    layer_.setTextSource(nullptr);
    layer_.removeFromCanvas();
}

void CTextSource::start() {
    const CVideoContext* context = layer_.getContext();
    if (!context || !context->isActive() || isRunning()) return;
    // A thread that ended on its own is still to be joined.
    stop();
    layer_.setNativeSize(layer_.getSize());
    if (!IsPictureText(getFormat())) layer_.setTextSource(this);
    link_ = std::make_shared<SourceLink<CTextSource>>(this);
    // Set before the thread starts, because renderRound returns -1 and ends the loop when it finds
    // the bit clear.
    setBit(kStateRunning, true);
    platform::sys::IClock& clock = clock_;
    // The thread gets the link and the clock but not this, since it can outlast the wait in stop.
    // The clock therefore has to outlive the thread.
    if (!thread_.Start("TextRender", [link = link_, &clock](const platform::sys::StopToken& stop) {
            Run(stop, link, clock);
        }))
        setBit(kStateRunning, false);
}

// Clearing the bit first keeps a render under way from pushing its picture, as renderTextPicture
// looks at the bit again after drawing. The link is cut whether or not the thread ended within
// kStopTimeoutMs.
void CTextSource::stop() {
    setBit(kStateRunning, false);
    ::StopThread(thread_, kStopTimeoutMs);
    if (link_) link_->Cut();
    link_.reset();
}

void CTextSource::setText(const std::string& utf8) {
    {
        // The block ends before getFormat, which takes the same non-recursive mutex and would
        // deadlock inside it.
        std::lock_guard<std::mutex> guard(lookLock_);
        text_ = utf8;
    }
    if (IsPictureText(getFormat())) renderTextPicture();
}

void CTextSource::setFormat(const TextFormat& format) {
    {
        std::lock_guard<std::mutex> guard(lookLock_);
        format_ = format;
    }
    // Blinking may have left the text hidden, and a format without blink would never switch it on
    // again.
    layer_.setTextShown(true);
    if (IsPictureText(format)) {
        layer_.setTextSource(nullptr);
        renderTextPicture();
    } else {
        layer_.setTextSource(this);
    }
}

std::string CTextSource::getText() const {
    std::lock_guard<std::mutex> guard(lookLock_);
    return text_;
}

TextFormat CTextSource::getFormat() const {
    std::lock_guard<std::mutex> guard(lookLock_);
    return format_;
}

int32_t CTextSource::scrollPosition() const {
    std::lock_guard<std::mutex> guard(renderLock_);
    return scrollPosition_;
}

void CTextSource::drawText(CMMFLayer& layer, platform::gfx::ImageView target) {
    if (target.Empty()) return;
    const TextFormat format = getFormat();
    const std::string prepared = PrepareText(getText(), format.caps);
    const LayerSize size = layer.getSize();
    const LayerPoint at = layer.getPosition();
    if (size.width <= 0 || size.height <= 0) return;
    // The area is given by its edges, not its size: a layer of 300 x 100 at (10, 20) gives 10, 20,
    // 310, 120.
    const platform::gfx::RectF area{float(at.x), float(at.y), float(at.x) + float(size.width),
                                    float(at.y) + float(size.height)};
    platform::gfx::DrawText(target, prepared, area, TextStyleOf(format, float(format.size) * kTextScale));
}

// Runs on the caller's thread as well as the render thread, so renderLock_ keeps two renders from
// mixing. A scrolling text moves on one step with each call, a call from setText included.
void CTextSource::renderTextPicture() {
    if (!isRunning()) return;
    const TextFormat format = getFormat();
    const std::string prepared = PrepareText(getText(), format.caps);
    std::lock_guard<std::mutex> guard(renderLock_);
    textArea_ = layer_.getSize();
    cv::Mat picture = RenderTextPicture(prepared, format, textArea_.width, textArea_.height, scrollPosition_);
    // An empty result leaves the last good picture in place.
    if (picture.empty()) return;
    layerPicture_ = picture;
    if (isRunning()) pushPicture();
}

// With the render lock held.
void CTextSource::pushPicture() {
    if (layerPicture_.empty()) return;
    // A deep copy, so the mask has pixels of its own; its buffer is used again while the size
    // stays the same.
    layerPicture_.copyTo(mask_.matrix);
    layer_.sendImage(layerPicture_, &mask_, kPixelBgr24);
}

int32_t CTextSource::renderRound(int& quietRenders) {
    if (!isRunning()) return -1;
    if (!mayDeliver() || !layer_.isVisible()) return kIdleMs;
    const TextFormat format = getFormat();
    if (format.flags & kTextBlink) {
        // The state shown now is flipped for the next round, so each phase lasts one half period.
        layer_.setTextShown(blinkShown_);
        blinkShown_ = !blinkShown_;
        return BlinkHalfPeriodMs(format);
    }
    if (format.flags & kTextScroll) {
        layer_.setTextSource(nullptr);
        renderTextPicture();
        return kScrollMs;
    }
    bool unchanged = false;
    {
        // The lock is released before renderTextPicture, which takes it itself. The render updates
        // textArea_, while the rotation is recorded here.
        std::lock_guard<std::mutex> guard(renderLock_);
        unchanged = layer_.getSize() == textArea_ && format.rotate == lastRotation_;
        if (!unchanged) lastRotation_ = format.rotate;
    }
    if (unchanged) {
        // After a change come two renders at once and one more in the next round, then none until
        // the size or rotation changes. The longer count from Run applies when the first round
        // finds both unchanged, as after a restart.
        if (quietRenders > 0) {
            renderTextPicture();
            --quietRenders;
        }
    } else {
        renderTextPicture();
        renderTextPicture();
        quietRenders = 1;
    }
    return kQuietMs;
}

void CTextSource::Run(const platform::sys::StopToken& stop, std::shared_ptr<SourceLink<CTextSource>> link,
                      platform::sys::IClock& clock) {
    // A stop during the first 500 ms (500,000,000 ns) ends the thread before it has pushed
    // anything.
    if (clock.WaitUntil(stop.StopEvent(), clock.Ns() + int64_t(kFirstPushDelayMs) * 1000000)) return;
    const platform::x11::KeepAwake keepAwake;
    link->With([](CTextSource& source) {
        std::lock_guard<std::mutex> guard(source.renderLock_);
        source.pushPicture();
    });
    int quietRenders = kQuietRenders;
    int32_t waitMs = 0;
    while (link->With([&](CTextSource& source) { waitMs = source.renderRound(quietRenders); }) && waitMs >= 0) {
        // The deadline counts from the end of the round, so the time spent rendering adds to the
        // period.
        if (clock.WaitUntil(stop.StopEvent(), clock.Ns() + int64_t(waitMs) * 1000000)) break;
    }
    link->With([](CTextSource& source) { source.setBit(kStateRunning, false); });
}

ICaptureSource* CreateTextSource(CVideoContext&, CMMFLayer& layer) { return new CTextSource(layer); }

}  // namespace vcapture
