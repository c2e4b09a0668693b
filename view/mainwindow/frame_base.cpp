/*
 * Turns mouse and wheel input over a layer frame into window changes and messages to the owner.
 * The helper lies over the frame and passes its input on; OnMouseMove gathers it into a DragInput,
 * lets frame::Drag decide the step, and carries the result out on both windows. Press has to open
 * a drag and Release close it, because drag_ keeps the zone, the reference cursor and the snap
 * anchors between moves. Layout comes after placing and before reporting, since the reported
 * geometry follows from where the frame window stands.
 */
#include "view/mainwindow/frame_base.h"

#include <memory>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "project/app_options.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/scene_preview.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr uint32_t kBorderColorId = 43;
constexpr uintptr_t kWheelQuietTimer = 1;
constexpr uint8_t kHelperAlpha = 1;  // invisible, yet the mouse finds it

// The options word, or null when the core has none.
const uint32_t* OptionFlags() {
    // Has to start as null: without a view nothing writes it, and EffectiveOptions reads the null
    // as both options on before Alt is applied.
    CAppOptions* options = nullptr;
    CoreCommand(CMD_GET_OPTIONS_OBJECT, &options);
    return options ? &options->flags : nullptr;
}

pui::Rect ToPlatform(const WindowRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The client area moved to its screen origin; when the client rectangle can't be read, the result
// is empty at that origin.
WindowRect ScreenRectOf(WindowHandle window) {
    const auto client = pui::GetClientRect(window).value_or(pui::Rect{});
    const pui::Point origin = ClientPointToScreen(window, 0, 0);
    return {origin.x, origin.y, origin.x + client.width, origin.y + client.height};
}

}  // namespace

CFrameHelper::~CFrameHelper() {
    if (window_ != pui::kNoWindow) pui::KillTimer(window_, kWheelQuietTimer);
}

bool CFrameHelper::CreateHelper(WindowHandle parent, const WindowRect& rect) {
    // Without SS_NOTIFY a static control answers hit tests as transparent, and the mouse would go
    // to the window beneath.
    if (!CreateInRect(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "LayerFrameHelper", 0)) return false;
    pui::SetLayeredAlpha(window_, kHelperAlpha);
    pui::RaiseWindow(window_);
    return true;
}

bool CFrameHelper::OnLButtonDown(WindowHandle, bool doubleClick, int x, int y, uint32_t keyFlags) {
    // The frame gets its own handle, not the helper's, and true comes back whatever its handler
    // answers.
    frame_.OnLButtonDown(frame_.Handle(), doubleClick, x, y, keyFlags);
    return true;
}

bool CFrameHelper::OnLButtonUp(WindowHandle, int x, int y, uint32_t keyFlags) {
    frame_.OnLButtonUp(frame_.Handle(), x, y, keyFlags);
    return true;
}

bool CFrameHelper::OnRButtonUp(WindowHandle, int x, int y, uint32_t keyFlags) {
    frame_.OnRButtonUp(frame_.Handle(), x, y, keyFlags);
    return true;
}

void CFrameHelper::OnMouseMove(WindowHandle, int x, int y, uint32_t keyFlags) {
    frame_.OnMouseMove(frame_.Handle(), x, y, keyFlags);
}

void CFrameHelper::OnTimer(WindowHandle window, uintptr_t timerId) {
    if (timerId != kWheelQuietTimer) return;
    // A timer repeats until it is killed, and one quiet period is enough to accept other gestures
    // again.
    pui::KillTimer(window, kWheelQuietTimer);
    wheel_.QuietTimeOver();
}

void CFrameHelper::Wheel(bool horizontal, WParam wParam) {
    // The high word is signed: 0xFF88 becomes -120, a notch down.
    const auto delta = static_cast<int16_t>(pui::HiWord(wParam));
    const frame::WheelGesture gesture = frame::WheelGestureOf(horizontal, pui::LoWord(wParam), delta);
    if (!wheel_.Accept(gesture.code)) return;
    // Setting the same timer id again restarts the 250 ms, so a steady run of one gesture keeps
    // others out until it pauses. A refused notch has returned above and does not prolong the
    // wait.
    pui::SetTimer(window_, kWheelQuietTimer, frame::WheelDebounce::kQuietMs);
    frame_.ReportScroll(gesture.scroll);
}

LResult CFrameHelper::OnMessage(WindowHandle, uint32_t message, WParam wParam, LParam) {
    if (message != pui::WM_MOUSEWHEEL && message != pui::WM_MOUSEHWHEEL) return 0;
    Wheel(message == pui::WM_MOUSEHWHEEL, wParam);
    return 1;
}

CFrameBase::CFrameBase() : sizes_(frame::FrameSizesAt(dpiScale_)), helper_(*this) {
    // At 100 percent the handle is 12, so a resize stops at 24 by 24.
    minimum_ = {2 * sizes_.handle, 2 * sizes_.handle};
    // The mask drops the top byte and keeps the 24 colour bits; without a theme the border stays
    // 0, black.
    if (theme_) borderColor_ = theme_->GetColor(kBorderColorId) & 0x00FFFFFFu;
}

CFrameBase::~CFrameBase() {
    // The two windows are siblings under the preview, so destroying one does not take the other
    // along; each is tested because its creation may have failed.
    if (helper_.Handle() != pui::kNoWindow) pui::DestroyWindow(helper_.Handle());
    if (window_ != pui::kNoWindow) pui::DestroyWindow(window_);
}

bool CFrameBase::CreateForLayer(WindowHandle preview, WindowHandle owner, const FrameGeometry& geometry) {
    // The radii go in first, so that they are in place while CreateFrame runs.
    geometry_.radii = geometry.radii;
    return CreateFrame(preview, owner,
                       {geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height});
}

bool CFrameBase::CreateWindows(WindowHandle preview, const WindowRect& rect, const std::string& title) {
    if (!CreateInRect(preview, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, title, 0)) return false;
    pui::RaiseWindow(window_);
    pui::SetLayeredColorKey(window_, frame::kKeyColor);
    // Created last, the helper raises itself above the frame just raised and so gets the mouse
    // first.
    helper_.CreateHelper(preview, rect);
    return true;
}

void CFrameBase::Show(bool show) {
    pui::ShowWindow(window_, show);
    if (show) pui::RaiseWindow(window_);
}

// Both take the same rectangle, which is what lets the helper pass its client points to the frame
// unconverted.
void CFrameBase::PlaceWindows(const WindowRect& rect) {
    pui::SetWindowBounds(window_, ToPlatform(rect));
    pui::SetWindowBounds(helper_.Handle(), ToPlatform(rect));
}

WindowRect CFrameBase::WindowInPreview() const {
    const Bounds b = GetBoundsInParent();
    return {b.x, b.y, b.x + b.width, b.y + b.height};
}

// The inner rectangle is in frame client coordinates, so the frame's position is added: a frame at
// -7 with an inner x of 7 gives a layer at 0. The radii are left alone.
void CFrameBase::SetGeometryFromInner(const Bounds& inner) {
    const Bounds at = GetBoundsInParent();
    geometry_.x = at.x + inner.x;
    geometry_.y = at.y + inner.y;
    geometry_.width = inner.width;
    geometry_.height = inner.height;
}

void CFrameBase::Press(frame::Zone zone, int x, int y) {
    // Kept for Release, which puts the frame back here after a drop outside the preview.
    dragStart_ = WindowInPreview();
    drag_.zone = zone;
    // A new drag measures from the press, and no edge stays stuck from an earlier one.
    drag_.lastCursor = ClientPointToScreen(window_, x, y);
    drag_.anchors = {};
    drag_.heldX = drag_.heldY = false;
    if (zone != frame::kZoneNone) pui::SetCapture(window_);
    // Stays set until OnMouseMove clears it, which is how Release tells a click from a drag.
    clicked_ = true;
}

bool CFrameBase::Release() {
    const WindowHandle preview = pui::GetParent(window_);
    if (drag_.zone != frame::kZoneNone && !clicked_ &&
        frame::DroppedOutside(ScreenRectOf(window_), ScreenRectOf(preview), sizes_.handle)) {
        PlaceWindows(dragStart_);
        UpdateLayout();
        RedrawBoth();
        // The zone still decides between the moved and the resized message, so it is cleared only
        // further down.
        ReportGeometry(drag_.zone == frame::kZoneMove);
    }
    // Another window may have taken the capture meanwhile, and that one must keep it.
    if (pui::GetCapture() == window_) pui::ReleaseCapture();
    drag_.zone = frame::kZoneNone;
    // Reading the flag also resets it, so a release without a new press does not count as a click.
    return std::exchange(clicked_, false);
}

void CFrameBase::ReportGeometry(bool moved) {
    if (owner_ == pui::kNoWindow) return;
    // The posted copy is handed over with the message, so geometry_ may change before the owner
    // reads it; wParam tells the owner which frame it came from.
    pui::PostMessageOwned(owner_, moved ? WM_FRAME_MOVED : WM_FRAME_RESIZED, static_cast<WParam>(window_),
                          std::make_unique<FrameGeometry>(geometry_));
}

void CFrameBase::PostCanvasPointOf(uint32_t message, int x, int y) const {
    // Moves the point from the frame's to the preview's client area: 5 in a frame at 100 goes on
    // as 105.
    const Bounds at = GetBoundsInParent();
    PostCanvasPoint(message, at.x + x, at.y + y);
}

void CFrameBase::RedrawBoth() {
    pui::InvalidateWindow(helper_.Handle());
    pui::UpdateWindow(helper_.Handle());
    Redraw();
}

void CFrameBase::SetCornerRadius(double radius, bool alt) {
    if (owner_ == pui::kNoWindow) return;
    frame::ApplyRadius(geometry_.radii, drag_.zone, radius, alt);
    // The handles follow the new radius at once.
    UpdateLayout();
    Redraw();
    // A radius change is reported as a resize; the record carries the new radii.
    ReportGeometry(false);
}

void CFrameBase::ReportScroll(int scrollCode) {
    if (owner_ != pui::kNoWindow) pui::PostMessage(owner_, WM_FRAME_SCROLL, static_cast<WParam>(window_), scrollCode);
}

void CFrameBase::OnMouseMove(WindowHandle, int x, int y, uint32_t keyFlags) {
    // Even a move without travel ends the click.
    clicked_ = false;
    const WindowHandle preview = pui::GetParent(window_);
    frame::DragInput in;
    in.point = {x, y};
    in.cursor = ClientPointToScreen(window_, x, y);
    in.cursorInPreview = pui::ScreenToClient(preview, in.cursor).value_or(pui::Point{});
    in.window = WindowInPreview();
    const auto client = pui::GetClientRect(preview).value_or(pui::Rect{});
    in.preview = {client.width, client.height};
    in.captured = pui::GetCapture() == window_;
    in.leftDown = (keyFlags & pui::MK_LBUTTON) != 0;
    in.ctrl = (keyFlags & pui::MK_CONTROL) != 0;
    const bool dragging = in.captured && drag_.zone != frame::kZoneNone;
    // Mouse messages carry flags for Ctrl and the buttons but none for Alt, so the key itself is
    // asked.
    in.alt = dragging && pui::IsKeyHeld(pui::VK_MENU);
    // Asked anew at each drag step, so a changed option or Alt takes effect in mid-drag, while
    // hovering costs the core no request.
    if (dragging) in.options = frame::EffectiveOptions(OptionFlags(), in.alt);
    in.minimum = minimum_;
    in.source = KeepsProportions() ? source_ : SizeI{0, 0};
    in.sizes = sizes_;
    const frame::DragStep step = frame::Drag(drag_, in);
    switch (step.kind) {
    case frame::DragStep::kHover:
        PostCanvasPoint(WM_PREVIEW_HOVER, in.cursorInPreview.x, in.cursorInPreview.y);
        return;
    case frame::DragStep::kPan:
        // Each coordinate travels as its low 16 bits, a pan of -3 as 0xFFFD, so the receiver has
        // to read them back as signed.
        if (owner_ != pui::kNoWindow)
            pui::PostMessage(owner_, WM_FRAME_PAN, static_cast<WParam>(window_),
                             pui::MakeLParam(static_cast<uint16_t>(step.pan.x), static_cast<uint16_t>(step.pan.y)));
        return;
    case frame::DragStep::kRadius: SetCornerRadius(step.radius, in.alt); return;
    case frame::DragStep::kMove:
    case frame::DragStep::kResize: {
        // The windows move first because UpdateLayout reads the frame's current rectangle.
        PlaceWindows(step.window);
        UpdateLayout();
        if (step.kind == frame::DragStep::kResize) {
            // The cap needs the new inner size from the layout above, and the radius handles need
            // the capped radii, hence the second layout. An inner width of 60 cuts a radius of 50
            // to 30.
            frame::CapRadii(geometry_.radii, geometry_.width, geometry_.height);
            UpdateLayout();
        }
        RedrawBoth();
        AfterDragStep();
        ReportGeometry(step.kind == frame::DragStep::kMove);
        return;
    }
    case frame::DragStep::kNothing: return;
    }
}

bool CFrameBase::OnRButtonUp(WindowHandle, int x, int y, uint32_t) {
    PostCanvasPointOf(WM_PREVIEW_RIGHT_CLICK, x, y);
    return true;
}

LResult CFrameBase::OnMessage(WindowHandle, uint32_t message, WParam wParam, LParam) {
    if (message != pui::WM_MOUSEWHEEL && message != pui::WM_MOUSEHWHEEL) return 0;
    // Going through the helper gives both windows one shared quiet time.
    helper_.Wheel(message == pui::WM_MOUSEHWHEEL, wParam);
    return 1;
}

}  // namespace ui
