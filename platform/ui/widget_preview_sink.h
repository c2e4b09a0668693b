#pragma once
// The preview sink of a host window: the latest frame under a lock and one queued repaint at a
// time, so a producer never waits for the GUI thread.
#include <QRect>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/ui/preview_sink.h"

class QPainter;

namespace platform::ui::detail {

class WidgetPreviewSink final : public IPreviewSink {
public:
    WidgetPreviewSink(WindowHandle window, int width, int height, bool showing);

    void GetSize(int& width, int& height) const override;
    bool Present(const uint8_t* pixels, int width, int height, int stride) override;
    bool Showing() const override;

    // GUI thread.
    void SetSize(int width, int height);
    void SetShowing(bool showing);
    void Detach();
    void Draw(QPainter& painter, const QRect& target);

private:
    const WindowHandle window_;
    std::atomic<int> width_;
    std::atomic<int> height_;
    std::atomic<bool> showing_;
    std::atomic<bool> alive_{true};
    std::atomic<bool> repaintPending_{false};
    std::mutex lock_;
    std::vector<uint8_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

// The provider registered while the GUI thread runs.
std::shared_ptr<IPreviewSink> ProvidePreviewSink(WindowHandle window);

}  // namespace platform::ui::detail
