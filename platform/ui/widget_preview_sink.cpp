/*
 * Carries frames from a producer to the GUI thread. Present copies the pixels under the lock and
 * queues a repaint unless one is pending; Draw clears that mark and paints the latest frame, so
 * frames that arrive faster than paints replace one another. Size and visibility are atomics, read
 * without the lock.
 */
#include "platform/ui/widget_preview_sink.h"

#include <QImage>
#include <QPainter>
#include <cstring>

#include "platform/ui/gui_internal.h"

namespace platform::ui::detail {

WidgetPreviewSink::WidgetPreviewSink(WindowHandle window, int width, int height, bool showing)
    : window_(window), width_(width), height_(height), showing_(showing) {}

void WidgetPreviewSink::GetSize(int& width, int& height) const {
    width = width_.load(std::memory_order_relaxed);
    height = height_.load(std::memory_order_relaxed);
}

bool WidgetPreviewSink::Present(const uint8_t* pixels, int width, int height, int stride) {
    // The stride is in bytes at 4 per pixel, so a width of 640 needs at least 2560. After Detach
    // every frame is refused here.
    if (!alive_.load(std::memory_order_acquire) || !pixels || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const size_t row = static_cast<size_t>(width) * 4;
        frame_.resize(row * static_cast<size_t>(height));  // keeps its capacity between frames
        // Drops the padding between rows: with width 2 and stride 12, row 1 is read at byte 12 and
        // stored at byte 8.
        for (int y = 0; y < height; ++y)
            std::memcpy(frame_.data() + row * y, pixels + static_cast<size_t>(stride) * y, row);
        frameWidth_ = width;
        frameHeight_ = height;
    }
    // exchange returns the old mark, so only the first frame since the last Draw posts an event.
    if (!repaintPending_.exchange(true)) {
        // A failed post must clear the mark, or no later frame would ask for a repaint.
        if (!PostToDispatcher(new WindowEvent(kRepaintEvent, window_, 0))) repaintPending_ = false;
    }
    return true;
}

bool WidgetPreviewSink::Showing() const { return showing_.load(std::memory_order_relaxed); }

void WidgetPreviewSink::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void WidgetPreviewSink::SetShowing(bool showing) { showing_ = showing; }

void WidgetPreviewSink::Detach() {
    // A Present already past its check may still store its frame.
    alive_ = false;
    SetSize(0, 0);
}

void WidgetPreviewSink::Draw(QPainter& painter, const QRect& target) {
    repaintPending_ = false;  // a frame presented from now on asks for another paint
    std::lock_guard<std::mutex> guard(lock_);
    if (frameWidth_ <= 0) return;
    // The image wraps frame_ without copying, so the lock must be held until drawImage is done.
    const QImage image(frame_.data(), frameWidth_, frameHeight_, frameWidth_ * 4, QImage::Format_ARGB32_Premultiplied);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image);
}

}  // namespace platform::ui::detail
