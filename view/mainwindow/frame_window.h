#pragma once
// The frame of every layer that is not text: an outline with square corner handles and round
// corner-radius handles; a video file's frame also carries a media bar inside its bottom edge
// (play/pause, seek track, position and duration, loop), refreshed from the owner every 250 ms
// while shown. A click without movement selects the layer under it. UI thread only.
#include <string>

#include "view/mainwindow/frame_base.h"

namespace ui {

class CFrameWindow : public CFrameBase {
public:
    ~CFrameWindow() override;

    bool CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) override;
    void PlaceOnCanvas(const Bounds& canvasRect) override;
    // The helper, then the frame window, without raising; media state follows while shown.
    void Show(bool show) override;
    void UpdateLayout() override;
    // Seeks to the fraction of the duration the owner reports.
    void SetPlayPosition(float fraction);
    // Play flags and times from the owner, then a repaint.
    void RefreshMedia();

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnTimer(WindowHandle window, uintptr_t timerId) override;

    const frame::MediaFrameLayout& Layout() const { return layout_; }
    const std::string& PositionText() const { return positionText_; }
    const std::string& DurationText() const { return durationText_; }
    const FramePlayFlags& PlayFlags() const { return playFlags_; }

private:
    frame::MediaFrameLayout layout_;
    FrameMediaTime mediaTime_;
    FramePlayFlags playFlags_{0, 1, 0};
    float playFraction_ = 0;
    std::string positionText_ = frame::MediaTimeText(0);
    std::string durationText_ = frame::MediaTimeText(0);
};

}  // namespace ui
