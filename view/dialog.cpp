/*
 * Runs dialogs either modally, with a nested message loop that holds DoModal until a code arrives,
 * or embedded in the main window, where Run shows them and returns. Both make the window first and
 * its controls second; DoModal does so at a DPI scale lowered until the dialog fits. Buttons, keys
 * and the close button lead to EndDialog, which posts the code, stores it for later or just hides
 * the window. g_modalDialogs holds the nesting that decides between these, and g_lastCursor
 * carries the drag position from one mouse event to the next.
 */
#include "view/dialog.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "base/logfile.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/shell.h"
#include "view/draw.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 392;
constexpr int kCloseButtonSizeId = 115;
constexpr int kTitleHeightSizeId = 114;
constexpr int kFrameColorId = 23;
constexpr int kTitleColorId = 47;
constexpr int kOkColorId = 29;
constexpr int kCancelColorId = 35;

// The modal dialogs now running, innermost last.
std::vector<CDialog*> g_modalDialogs;
// The cursor at the last mouse move over any dialog (screen coordinates).
pui::Point g_lastCursor;

double Scale() { return g_dpiScale / 100.0; }
int Scaled(int value) { return static_cast<int>(value * Scale()); }

bool IsRunningModally(const CDialog* dialog) {
    return std::find(g_modalDialogs.begin(), g_modalDialogs.end(), dialog) != g_modalDialogs.end();
}

// The first control of the container whose window holds the screen point.
CControl* ControlAt(const CControlParent& parent, pui::Point cursor) {
    // Goes by id order, then by the order the unnamed ones were added, not by which window lies on
    // top: where two overlap, the lower id wins.
    for (const auto& [id, control] : parent.Controls()) {
        if (IsScreenPointInWindow(control->Handle(), cursor)) return control.get();
    }
    for (const auto& control : parent.UnnamedControls()) {
        if (IsScreenPointInWindow(control->Handle(), cursor)) return control.get();
    }
    return nullptr;
}

}  // namespace

CDialog::CDialog() : closeButton_(kCmdDialogClose) {
    // The same colour id that CControlParent gives its controls by default, so they blend into the
    // dialog.
    backgroundColorId_ = 21;
    highlightColorId_ = 21;
    closeButton_.SetBackgroundColor(21);
    closeButton_.SetIconName("IDI_WND_CLOSE");
    closeButton_.SetIconPlacement(kIconStretched);
    CControlParent::CreateControls();
}

CDialog::~CDialog() { Close(); }

ThemeSize CDialog::SizeAt(int scale) const {
    // Puts the scale in force for this call only, so LayoutScale can try several without changing
    // the current one.
    const ScopedDpiScale at(scale);
    // One missing dimension discards both: a request of 800 x 0 gives the default 640 x 392,
    // scaled.
    if (requestedWidth_ == 0 || requestedHeight_ == 0) return {Scaled(kDefaultWidth), Scaled(kDefaultHeight)};
    return {Scaled(requestedWidth_), Scaled(requestedHeight_)};
}

int CDialog::LayoutScale() const {
    if (flags_ & kDialogEmbedded) return g_dpiScale;  // inside the main window, which fits
    const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    const auto screen = pui::GetNearestScreenAreas(main);
    if (!screen) return g_dpiScale;
    const auto fits = [&](int scale) {
        const ThemeSize size = SizeAt(scale);
        return size.cx <= screen->work.width && size.cy <= screen->work.height;
    };
    if (fits(g_dpiScale)) return g_dpiScale;
    int chosen = g_dpiScale;
    // The default size at 200 % is 1280 x 784, too tall for a work area 728 high; a step of 175
    // would give 1120 x 686 and be taken. Steps at or above the current scale are passed over, so
    // a dialog is never enlarged here.
    for (const int step : kDpiScaleSteps) {
        if (step >= g_dpiScale) continue;
        chosen = step;  // the smallest step when none fits
        if (fits(step)) break;
    }
    g_logfile.PrintW("Dialog \"%s\" does not fit the screen at %d %%: laid out at %d %%", name_.c_str(), g_dpiScale,
                     chosen);
    return chosen;
}

void CDialog::KeepInWorkArea(pui::Rect& bounds) const {
    if (flags_ & kDialogEmbedded) return;  // in the main window's client area
    const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    const auto screen = pui::GetNearestScreenAreas(main);
    if (!screen) return;
    const pui::Rect& work = screen->work;
    // Too large a dialog keeps its top-left corner (title and close button) on the screen.
    bounds.x = std::max(work.x, std::min(bounds.x, work.x + work.width - bounds.width));
    // With a work area from 0 to 1080, a dialog 400 high at y 900 moves up to 680. One 1200 high
    // gets -120 from the inner minimum, which the outer maximum lifts back to 0.
    bounds.y = std::max(work.y, std::min(bounds.y, work.y + work.height - bounds.height));
}

// Needs a main window, which becomes the parent or owner and the reference for centring; without
// its bounds nothing is created. The members x_ and y_ are left as they are, so a centred dialog
// is centred anew on each creation.
bool CDialog::CreateDialogWindow() {
    const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    const auto mainBounds = pui::GetWindowBounds(main);
    if (!mainBounds) {
        g_logfile.PrintW("Failed to get size of the app window");
        return false;
    }
    if (theme_) closeButtonSize_ = theme_->GetSize(kCloseButtonSizeId);
    const auto [width, height] = SizeAt(g_dpiScale);
    const bool embedded = flags_ & kDialogEmbedded;
    int left = 0;
    int top = 0;
    if (x_ == kUnsetPosition && y_ == kUnsetPosition) {
        // An embedded dialog lives in the main window's client area, whose corner is 0, 0.
        const int mainLeft = embedded ? 0 : mainBounds->x;
        const int mainTop = embedded ? 0 : mainBounds->y;
        // In a main window 1000 wide at x 200, a dialog 640 wide starts at 380, or at 180 when
        // embedded. A dialog at least as wide as the main window starts at its left edge instead
        // of beyond it.
        left = width < mainBounds->width ? mainLeft + (mainBounds->width - width) / 2 : mainLeft;
        top = mainTop + (mainBounds->height - height) / 2;
    } else {
        // Reached when at least one coordinate was set; the position is then scaled and not offset
        // by the main window's corner.
        left = Scaled(x_);
        top = Scaled(y_);
    }
    pui::Rect placed{left, top, width, height};
    KeepInWorkArea(placed);
    left = placed.x;
    top = placed.y;
    g_logfile.PrintW("Creating dialog \"%s\" at (%d, %d) of size %dx%d", name_.c_str(), left, top, width, height);
    uint32_t style = pui::WS_POPUP;
    if (embedded)
        style = pui::WS_CHILD | pui::SS_NOTIFY;
    else if (flags_ & kDialogMovable)
        style = pui::WS_POPUP | pui::SS_NOTIFY;
    // WindowRect takes the right and bottom edges, while pui::Rect above holds width and height.
    const WindowRect rect{left, top, left + width, top + height};
    if (!CreateInRect(main, "Static", style, &rect, name_, 0)) {
        g_logfile.PrintW("Failed to create dialog \"%s\"", name_.c_str());
        return false;
    }
    if (!(flags_ & kDialogNoCloseButton)) {
        // The theme's button size is used unscaled and only the margin of 16 is scaled. At 100 %,
        // a dialog 640 wide with a button 20 wide puts it at x 604.
        const int x = width - Scaled(16) - closeButtonSize_.cx;
        const int y = Scaled(16);
        closeButton_.CreateButton(window_, {x, y, x + closeButtonSize_.cx, y + closeButtonSize_.cy});
    }
    return true;
}

bool CDialog::ShowControls() {
    // Comes first because the loop below raises control windows, which have to exist by then.
    CControlParent::ShowControls();
    // Controls 1 and 2 are the ids OnCommand treats as OK and cancel; a dialog without one of them
    // just skips it.
    for (const auto& [id, colorId] : {std::pair{1, kOkColorId}, std::pair{2, kCancelColorId}}) {
        CControl* control = FindControl(id);
        if (!control) continue;
        control->SetBackgroundColor(colorId);
        control->SetAlignment(kAlignCentre);
        control->Redraw();
        pui::RaiseWindow(control->Handle());
    }
    // Made before the controls, it would lie under one that covers the dialog (a tabbed panel).
    if (closeButton_.Handle() != pui::kNoWindow) pui::RaiseWindow(closeButton_.Handle());
    return true;
}

void CDialog::SetSize(int width, int height, bool centre) {
    requestedWidth_ = width;
    requestedHeight_ = height;
    // Without a window the stored request is all that changes, and SizeAt uses it when the window
    // is made.
    auto bounds = pui::GetWindowBounds(window_);
    if (!bounds) return;
    bounds->width = width;
    bounds->height = height;
    if (centre) {
        if (const auto owner = pui::GetWindowBounds(pui::GetParent(window_))) {
            const bool embedded = flags_ & kDialogEmbedded;
            bounds->x = (embedded ? 0 : owner->x) + (owner->width - width) / 2;
            bounds->y = (embedded ? 0 : owner->y) + (owner->height - height) / 2;
        }
    }
    // Runs after the centring, so a dialog centred on an owner near the screen edge still ends up
    // inside the work area.
    KeepInWorkArea(*bounds);
    pui::SetWindowBounds(window_, *bounds);
    if (!(flags_ & kDialogNoCloseButton)) {
        const int x = width - closeButtonSize_.cx - Scaled(16);
        const int y = Scaled(16);
        closeButton_.SetWindowRect({x, y, x + closeButtonSize_.cx, y + closeButtonSize_.cy});
    }
}

bool CDialog::CreateAtFittingScale() {
    // The window and its controls are made at that scale, and their handlers run at it.
    const ScopedDpiScale scale(LayoutScale());
    return CreateDialogWindow() && ShowControls();
}

int CDialog::DoModal() {
    int result = 0;
    // If creation fails or questions are cancelled, no loop runs and the main window is not
    // disabled; the result is 0 and OnClosed is still called.
    if (CreateAtFittingScale() && !pui::AreQuestionsCancelled()) {
        const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
        Show(true);
        // An outer dialog has disabled the main window already and enables it when it ends.
        const bool wasDisabled = pui::EnableWindow(main, false);
        // The entry must be there before the loop starts: EndDialog only hides a dialog it does
        // not find in this list, and the loop would then go on.
        g_modalDialogs.push_back(this);
        pui::MessageLoopOptions options;
        options.endOnSysClose = true;  // the window manager's close ends the dialog with 0xF060
        // Esc cancels wherever the focus is in the dialog, not only on the dialog window itself,
        // which its controls leave without the focus.
        options.accelerators = {{pui::FVIRTKEY, pui::VK_ESCAPE, static_cast<uint16_t>(kCmdDialogCancel)}};
        options.acceleratorTarget = [this] { return window_; };
        result = pui::RunMessageLoop(options);
        g_modalDialogs.erase(std::find(g_modalDialogs.begin(), g_modalDialogs.end(), this));
        // Cleared so that a code stored during this run cannot end a later one.
        pendingEnd_.reset();
        if (!wasDisabled) pui::EnableWindow(main, true);
        // This dialog has left the list, so back() is now the one outside it. If that one was
        // ended with code 5 while this loop ran, 5 is posted now and its own loop returns it.
        if (!g_modalDialogs.empty()) {
            if (const auto pending = g_modalDialogs.back()->pendingEnd_) pui::PostQuitMessage(*pending);
        }
    }
    OnClosed();
    return result;
}

void CDialog::Run() {
    if (!(flags_ & kDialogEmbedded)) {
        // Qt windows exist only on the GUI thread: a dialog cannot have a thread of its own.
        g_logfile.PrintW("Dialog \"%s\" cannot run on a thread of its own", name_.c_str());
        return;
    }
    // The window survives being hidden, so a later Run raises and shows the same one with its
    // controls as they were left. No loop runs here and no result comes back.
    if (window_ == pui::kNoWindow) {
        if (!CreateDialogWindow()) return;
        ShowControls();
    } else {
        pui::RaiseWindow(window_);
    }
    Show(true);
}

CDialog* CDialog::InnermostModal() { return g_modalDialogs.empty() ? nullptr : g_modalDialogs.back(); }

void CDialog::Close() {
    // A dialog destroyed after the GUI thread stopped has no window left to hide, and no thread
    // to hide it on.
    if (window_ == pui::kNoWindow || !pui::IsWindow(window_)) return;
    // Hides the window and does not destroy it. When called from the destructor, a Show override
    // in a class derived from CDialog no longer runs.
    Show(false);
    if ((flags_ & kDialogEmbedded) && pui::GetCapture() == window_) pui::ReleaseCapture();
}

void CDialog::OnClosed() {}

void CDialog::Cancel() { EndDialog(kDialogCancel); }

void CDialog::EndDialog(int code) {
    // A dialog that runs no loop of its own (shown and hidden, or never run modally) is only
    // hidden: a quit posted for it would end a loop that is not its own.
    if ((flags_ & (kDialogHideOnEnd | kDialogEmbedded)) || !IsRunningModally(this)) {
        Show(false);
        return;
    }
    // A quit message ends whichever loop is running, which is the innermost dialog's. An outer
    // dialog therefore keeps its code in pendingEnd_ until DoModal of the dialog inside it has
    // finished.
    if (g_modalDialogs.back() == this)
        pui::PostQuitMessage(code);
    else
        pendingEnd_ = code;
}

void CDialog::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    switch (id) {
    // Ids 1 and 2 come from the dialog's own controls; the named commands join them, among them
    // the close button's and the one DoModal binds to Esc.
    case 1:
    case kCmdDialogOk: EndDialog(kDialogOk); break;
    case 2:
    case kCmdDialogClose:
    case kCmdDialogCancel: Cancel(); break;
    case kCmdDialogLink:
        if (!linkAddress_.empty()) pui::OpenLink(linkAddress_);
        break;
    default: break;
    }
}

void CDialog::OnKeyDown(WindowHandle window, uint32_t virtualKey, bool, int, uint32_t) {
    if (window != window_) return;
    // Covers keys that arrive at the dialog window itself, with the same outcome as the OK and
    // cancel commands.
    if (virtualKey == pui::VK_RETURN)
        EndDialog(kDialogOk);
    else if (virtualKey == pui::VK_ESCAPE)
        Cancel();
}

LResult CDialog::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    return AnswerControlColors(*this, theme_, colors, child);
}

void CDialog::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (paint.IsValid()) DrawFrame(paint.Painter(), paint.Width(), paint.Height());
}

void CDialog::DrawFrame(QPainter& painter, int width, int height) const {
    if (!theme_) return;
    // The ui:: prefix is needed because this method hides the free function of the same name. The
    // frame is inset by one pixel on each side, hence width - 2 and height - 2.
    if (!(flags_ & kDialogNoFrame))
        ui::DrawFrame(painter, 1, 1, width - 2, height - 2, Scaled(3), ToQColor(theme_->GetColor(kFrameColorId)));
    if (!(flags_ & kDialogNoTitle)) {
        // The title's top lies at 30 % of the theme's title height, so a height of 40 gives y 12.
        // Without a theme font the painter keeps the one it has.
        const int y = static_cast<int>(0.3 * theme_->GetSize(kTitleHeightSizeId).cy);
        if (const QFont* font = theme_->GetFont(titleFontId_).Font()) painter.setFont(*font);
        painter.setPen(ToQColor(theme_->GetColor(kTitleColorId)));
        painter.drawText(QRect(Scaled(24), y, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(name_));
    }
}

bool CDialog::OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) {
    const pui::Point cursor = ClientPointToScreen(window, x, y);
    if (flags_ & kDialogEmbedded) {
        // Presses can arrive from outside the dialog while it holds the mouse capture; such a
        // press gives the capture up and reaches no control.
        if (!IsScreenPointInWindow(window_, cursor)) {
            pui::ReleaseCapture();
        } else if (CControl* control = ControlAt(*this, cursor)) {
            pui::SendMessage(control->Handle(), doubleClick ? pui::WM_LBUTTONDBLCLK : pui::WM_LBUTTONDOWN, keyFlags,
                             pui::MakeLParam(x, y));
        }
    } else if (flags_ & kDialogMovable) {
        // Stored at the press so that the first move is measured from here. The capture keeps the
        // moves coming when the cursor leaves the window, and it is what OnMouseMove takes as the
        // sign of a drag.
        g_lastCursor = cursor;
        pui::SetCapture(window_);
    }
    return true;
}

bool CDialog::OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) {
    const pui::Point cursor = ClientPointToScreen(window, x, y);
    // Ends a drag before the release is passed on, so a control that receives it no longer finds
    // the dialog holding the capture.
    if ((flags_ & kDialogMovable) && pui::GetCapture() == window_) pui::ReleaseCapture();
    if (IsScreenPointInWindow(window_, cursor)) {
        CControl* control = ControlAt(*this, cursor);
        // A message sent to the dialog's own window would come straight back into this handler.
        if (control && control->Handle() != window_)
            pui::SendMessage(control->Handle(), pui::WM_LBUTTONUP, keyFlags, pui::MakeLParam(x, y));
    }
    return true;
}

void CDialog::OnMouseMove(WindowHandle window, int x, int y, uint32_t) {
    // Screen coordinates are used because the window moves under the cursor during a drag, which
    // would distort differences between client positions.
    const pui::Point cursor = ClientPointToScreen(window, x, y);
    if ((flags_ & kDialogMovable) && pui::GetCapture() == window_) {
        if (auto bounds = pui::GetWindowBounds(window_)) {
            // Moves by the step since the last event: a cursor going from 100 to 107 shifts the
            // dialog by 7. No work-area limit applies while dragging.
            bounds->x += cursor.x - g_lastCursor.x;
            bounds->y += cursor.y - g_lastCursor.y;
            pui::SetWindowBounds(window_, *bounds);
        }
    }
    // Updated after the shift, since the step above needs the previous position.
    g_lastCursor = cursor;
}

}  // namespace ui
