/*
 * Puts a layer's frame on the preview and turns mouse presses on it into drag zones or playback
 * commands. UpdateLayout computes one set of boxes into layout_, and both OnPaint and
 * OnLButtonDown read it, so what is drawn and what can be hit agree. Playback state belongs to the
 * owner window: RefreshMedia pulls it in by messages, and the pause, loop and seek paths send a
 * change and then pull again. Whatever alters the window size, the radii or the play fraction has
 * to run UpdateLayout before Redraw, or the old boxes get painted.
 */
#include "view/mainwindow/frame_window.h"

#include <QPainter>

#include "base/protocol/private_messages.h"
#include "view/draw.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr uintptr_t kMediaTimer = 1;
constexpr uint32_t kMediaRefreshMs = 250;
constexpr int kMediaBarColorId = 17;
constexpr int kRadiusHandleColorId = 8;
constexpr int kRadiusOutlineColorId = 43;
constexpr int kMediaFontId = 68;
constexpr int kMediaTextColorId = 52;
constexpr uint32_t kTrackColor = 0xF0F0F0;

QRect ToQRect(const Bounds& b) { return {b.x, b.y, b.width, b.height}; }

}  // namespace

CFrameWindow::~CFrameWindow() {
    // Without a window there is no timer to stop. The base class is destroyed after this body, so
    // window_ can still be read here.
    if (window_ != pui::kNoWindow) pui::KillTimer(window_, kMediaTimer);
}

bool CFrameWindow::CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) {
    owner_ = owner;
    // The window is made larger than the layer as MediaFrameAround requires. On failure nothing is
    // laid out, though owner_ is already set.
    if (!CreateWindows(preview, frame::MediaFrameAround(layer, sizes_), "")) return false;
    UpdateLayout();
    return true;
}

void CFrameWindow::PlaceOnCanvas(const Bounds& canvasRect) {
    // The rectangle is scaled to the preview first and the frame is put around it second, so
    // sizes_ is not multiplied by the preview scale.
    PlaceWindows(frame::MediaFrameAround(frame::CanvasToPreview(canvasRect, GetCanvasPreviewScale()), sizes_));
    UpdateLayout();
    Redraw();
}

void CFrameWindow::Show(bool show) {
    pui::ShowWindow(helper_.Handle(), show);
    pui::ShowWindow(window_, show);
    if (show) {
        // Above renderer children made after the frame, the helper still over the frame.
        pui::RaiseWindow(window_);
        pui::RaiseWindow(helper_.Handle());
    }
    // Only a video file has media state to follow.
    if (show && mediaControls_) {
        // Fetched at once, so the bar does not show old times until the first timer tick.
        RefreshMedia();
        pui::SetTimer(window_, kMediaTimer, kMediaRefreshMs);
    } else {
        // Also reached when the frame is shown for a layer without media controls.
        pui::KillTimer(window_, kMediaTimer);
    }
}

void CFrameWindow::UpdateLayout() {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    // Depends on the client size, so the window must already have its new place when this runs.
    layout_ = frame::LayOutMediaFrame({client.width, client.height}, geometry_.radii, playFraction_, dpiScale_);
    SetGeometryFromInner(layout_.inner);
}

void CFrameWindow::RefreshMedia() {
    if (owner_ != pui::kNoWindow) {
        const auto self = static_cast<WParam>(window_);
        // SendMessage returns only after the owner has handled the message, so the members can be
        // filled through their addresses. With no owner the last values stay.
        pui::SendMessage(owner_, WM_FRAME_GET_PLAY_FLAGS, self, reinterpret_cast<LParam>(&playFlags_));
        pui::SendMessage(owner_, WM_FRAME_GET_MEDIA_TIME, self, reinterpret_cast<LParam>(&mediaTime_));
    }
    // A zero duration gives 0 instead of a division by zero. Position 30000 of 120000 gives 0.25.
    playFraction_ = mediaTime_.duration == 0 ? 0.0f
                                             : static_cast<float>(mediaTime_.position) /
                                                   static_cast<float>(mediaTime_.duration);
    positionText_ = frame::MediaTimeText(mediaTime_.position);
    durationText_ = frame::MediaTimeText(mediaTime_.duration);
    UpdateLayout();
    Redraw();
}

void CFrameWindow::SetPlayPosition(float fraction) {
    if (owner_ == pui::kNoWindow) return;
    const auto self = static_cast<WParam>(window_);
    FrameMediaTime time;
    pui::SendMessage(owner_, WM_FRAME_GET_MEDIA_TIME, self, reinterpret_cast<LParam>(&time));
    // The duration is read fresh, so the fraction applies to what the owner holds now; half of
    // 60000 gives 30000, and a fractional result is cut off.
    time.position = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<float>(time.duration) * fraction));
    pui::SendMessage(owner_, WM_FRAME_SET_MEDIA_TIME, self, reinterpret_cast<LParam>(&time));
    // Reads the time back, so the bar shows the position the owner ended up with rather than the
    // one asked for.
    RefreshMedia();
}

void CFrameWindow::OnTimer(WindowHandle, uintptr_t timerId) {
    if (timerId == kMediaTimer) RefreshMedia();
}

void CFrameWindow::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& p = paint.Painter();
    p.fillRect(0, 0, paint.Width(), paint.Height(), ToQColor(frame::kKeyColor));
    const QColor border = ToQColor(borderColor_);
    const frame::MediaFrameLayout& l = layout_;
    DrawFrame(p, l.inner.x, l.inner.y, l.inner.width, l.inner.height, 2, border);
    if (mediaControls_) {
        p.fillRect(ToQRect(l.bar), ToQColor(theme_->GetColor(kMediaBarColorId)));
        // The picture shows what a click would do: pause while playing, play when stopped or
        // paused.
        const bool playing = playFlags_.running && !playFlags_.paused;
        // DrawImage takes edges, not sizes: x 10 with width 24 becomes left 10 and right 34.
        const WindowRect play{l.play.x, l.play.y, l.play.x + l.play.width, l.play.y + l.play.height};
        const WindowRect loop{l.loop.x, l.loop.y, l.loop.x + l.loop.width, l.loop.y + l.loop.height};
        DrawImage(p, theme_->GetImage(playing ? "IDI_MEDIA_PAUSE" : "IDI_MEDIA_PLAY"), &play);
        DrawImage(p, theme_->GetImage(playFlags_.looping ? "IDI_LOOP_ON" : "IDI_LOOP_OFF"), &loop);
        if (const QFont* font = theme_->GetFont(kMediaFontId).Font()) p.setFont(*font);
        p.setPen(ToQColor(theme_->GetColor(kMediaTextColorId)));
        p.drawText(ToQRect(l.positionText), Qt::AlignCenter, QString::fromStdString(positionText_));
        p.drawText(ToQRect(l.durationText), Qt::AlignCenter, QString::fromStdString(durationText_));
        DrawFrame(p, l.track.x, l.track.y, l.track.width, l.track.height, 2, ToQColor(kTrackColor));
        p.fillRect(ToQRect(l.progress), ToQColor(kTrackColor));
    }
    // Painted after the media bar, so the handles stay visible where they overlap it, and before
    // antialiasing is turned on, so the squares keep sharp edges.
    for (const Bounds& corner : l.corners) p.fillRect(ToQRect(corner), border);
    p.setRenderHint(QPainter::Antialiasing, true);
    // dpiScale_ is a percentage and the result is cut to whole pixels: 150 gives 3, 125 gives 2.
    p.setPen(QPen(ToQColor(theme_->GetColor(kRadiusOutlineColorId)), static_cast<int>(2.0f * dpiScale_ / 100.0f)));
    p.setBrush(ToQColor(theme_->GetColor(kRadiusHandleColorId)));
    for (const Bounds& handle : l.radii) p.drawEllipse(ToQRect(handle));
}

bool CFrameWindow::OnLButtonDown(WindowHandle, bool, int x, int y, uint32_t) {
    const frame::MediaFrameLayout& l = layout_;
    using frame::Contains;
    // Corners are tested first, then the radius handles, and the media controls only if neither
    // was hit, so a handle lying over the bar can still be grabbed.
    frame::Zone zone = frame::HitBoxes(l.corners, frame::kZoneTopLeft, x, y);
    if (zone == frame::kZoneNone) zone = frame::HitBoxes(l.radii, frame::kZoneRadiusTopLeft, x, y);
    // The seek area has the width of the track but the full height of the bar, which makes a thin
    // track easy to hit.
    const Bounds seek{l.track.x, l.bar.y, l.track.width, l.bar.height};
    const auto self = static_cast<WParam>(window_);
    if (zone == frame::kZoneNone && mediaControls_ && Contains(l.play, x, y)) {
        pui::SendMessage(owner_, WM_FRAME_TOGGLE_PAUSE, self, 0);
        RefreshMedia();
    } else if (zone == frame::kZoneNone && mediaControls_ && Contains(l.loop, x, y)) {
        pui::SendMessage(owner_, WM_FRAME_TOGGLE_LOOP, self, 0);
        RefreshMedia();
    } else if (zone == frame::kZoneNone && mediaControls_ && Contains(seek, x, y)) {
        // With the track at x 100 and 200 wide, a press at 150 seeks to 0.25.
        SetPlayPosition(static_cast<float>(x - l.track.x) / static_cast<float>(l.track.width));
    } else if (zone == frame::kZoneNone && Contains(l.inner, x, y)) {
        zone = frame::kZoneMove;
    }
    // Runs for every press; after a media control or a miss the zone is kZoneNone.
    Press(zone, x, y);
    return true;
}

bool CFrameWindow::OnLButtonUp(WindowHandle, int x, int y, uint32_t) {
    if (Release()) PostCanvasPointOf(WM_PREVIEW_CLICK, x, y);
    return true;
}

}  // namespace ui
