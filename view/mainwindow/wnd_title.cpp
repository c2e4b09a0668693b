/*
 * Draws the title bar and does the window moving that a frameless window lacks. A press records
 * the cursor and takes the mouse capture, each move shifts the main window by the distance since
 * the previous message, and a release or a lost capture ends the drag. The bar's own window gets
 * the messages, while mainWindow_ is the one that is moved, minimised and asked for its title.
 */
#include "view/mainwindow/wnd_title.h"

#include <QFontMetrics>

#include "base/logfile.h"
#include "base/text.h"
#include "view/draw.h"
#include "view/mainwindow/app_wnd.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBackgroundColorId = 10;
constexpr int kTitleFontId = 68;
constexpr int kTitleColorId = 47;
constexpr int kBarHeightSizeId = 76;
constexpr int kLogoSizeId = 77;
constexpr int kGapSizeId = 103;
constexpr int kButtonGapSizeId = 104;

// The cursor at the title bar's previous mouse message (screen coordinates).
pui::Point g_lastCursor;

}  // namespace

CWndTitle::CWndTitle() : closeButton_(kCmdTitleClose), minimizeButton_(kCmdTitleMinimize) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
    closeButton_.SetIconName("IDI_TITLE_CLOSE");
    minimizeButton_.SetIconName("IDI_TITLE_MIN");
    for (CButton* button : {&closeButton_, &minimizeButton_}) {
        button->SetIconPlacement(kIconCentred);
        button->SetBackgroundColor(kBackgroundColorId);
    }
}

CWndTitle::~CWndTitle() = default;

bool CWndTitle::Create(WindowHandle mainWindow) {
    mainWindow_ = mainWindow;
    const auto client = pui::GetClientRect(mainWindow).value_or(pui::Rect{});
    // A missing theme is tolerated here, with 32 pixels for the height and 4 for the button gap.
    const int height = theme_ ? theme_->GetSize(kBarHeightSizeId).cy : 32;
    const WindowRect rect{0, 0, client.width, height};
    if (!CreateInRect(mainWindow, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "", 0)) return false;
    const int gap = theme_ ? theme_->GetSize(kButtonGapSizeId).cx : 4;
    const int closeRight = client.width - gap;
    // The buttons are squares as high as the bar, placed from the right. At a client width of 800,
    // height 32 and gap 4, close spans 764 to 796 and minimise 728 to 760.
    closeButton_.CreateButton(window_, {closeRight - height, 0, closeRight, height});
    const int minimizeRight = closeRight - height - gap;
    minimizeButton_.CreateButton(window_, {minimizeRight - height, 0, minimizeRight, height});
    Show(true);
    return true;
}

// Read from the main window at each call, so a changed title shows at the next paint. Cutting by
// code points keeps a multi-byte character whole.
std::string CWndTitle::ShownTitle() const {
    std::string title = pui::GetWindowText(mainWindow_);
    text::TruncateCodePoints(title, kTitleMaxCharacters);
    return title;
}

void CWndTitle::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const QFont* font = theme_->GetFont(kTitleFontId).Font();
    if (font) painter.setFont(*font);
    const QString title = QString::fromStdString(ShownTitle());
    const int textWidth = QFontMetrics(painter.font()).horizontalAdvance(title);
    const ThemeSize logo = theme_->GetSize(kLogoSizeId);
    const int gap = theme_->GetSize(kGapSizeId).cx;
    const int logoTop = (paint.Height() - logo.cy) / 2;
    DrawResourceImage(painter, {gap, logoTop, gap + logo.cx, logoTop + logo.cy}, "IDI_TITLE_LOGO", false, 1.0f);
    const int left = gap + logo.cx + gap;
    // The text box ends as far from the right as it starts from the left, plus the text's width.
    const int right = std::max(left, paint.Width() - left - textWidth);
    painter.setPen(ToQColor(theme_->GetColor(kTitleColorId)));
    // The box is at least as wide as the text. At width 300, left 50 and text 200, right falls to
    // 50, and the text width of 200 is used instead of 0.
    painter.drawText(QRect(left, 0, std::max(right - left, textWidth), paint.Height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

bool CWndTitle::OnLButtonDown(WindowHandle window, bool, int x, int y, uint32_t) {
    // Screen coordinates are needed because the bar moves with the window, which would shift
    // client coordinates during the drag.
    g_lastCursor = ClientPointToScreen(window, x, y);
    dragging_ = true;
    pui::SetCapture(window_);
    return true;
}

bool CWndTitle::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    dragging_ = false;
    if (pui::GetCapture() == window_) pui::ReleaseCapture();
    return true;
}

// Another window can take the capture before the button is released; without this reset, later
// moves would go on dragging.
void CWndTitle::OnCaptureChanged(WindowHandle, WindowHandle) { dragging_ = false; }

void CWndTitle::OnMouseMove(WindowHandle window, int x, int y, uint32_t) {
    const pui::Point cursor = ClientPointToScreen(window, x, y);
    if (dragging_) {
        if (auto bounds = pui::GetWindowBounds(mainWindow_)) {
            // A cursor going from 500 to 507 moves the window 7 to the right; its size stays as
            // read.
            bounds->x += cursor.x - g_lastCursor.x;
            bounds->y += cursor.y - g_lastCursor.y;
            pui::SetWindowBounds(mainWindow_, *bounds);
        }
    }
    g_lastCursor = cursor;
}

void CWndTitle::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    if (id == kCmdTitleMinimize) {
        pui::MinimizeWindow(mainWindow_);
    } else if (id == kCmdTitleClose) {
        // Closing goes through the main window object's OnClose, not straight to the window
        // handle; without a view, or with another window type, nothing happens.
        if (auto* main = dynamic_cast<CAppWnd*>(g_view ? g_view->GetMainWindow() : nullptr)) main->OnClose();
    }
}

}  // namespace ui
