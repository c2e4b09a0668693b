/*
 * Shows one of several pages at a time beside a column of tab buttons. Pages and extra controls
 * are handed over first; Create then makes the panel's window, and LayoutPages makes the page
 * windows with one button each. A button carries its page's command id, so a click comes back
 * through OnCommand and ends in SelectPage, which matches that id against both lists.
 */
#include "view/tabbed_panel.h"

#include <QPainter>

#include "base/protocol/private_messages.h"
#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kTabHeightSize = 113;
constexpr int kPaddingSize = 103;
constexpr int kMarginSize = 105;
constexpr int kStripSize = 115;
constexpr int kTabAreaColor = 24;
constexpr int kTabBarColor = 23;
constexpr int kCaptionFont = 72;
constexpr int kCaptionColor = 3;
// Clears one bit: any style flag other than 0x2 selects the strip, while 0 or 0x2 alone selects
// the side column.
constexpr int kStripStyleMask = ~0x2;

float Scale() { return static_cast<float>(g_dpiScale) / 100.0f; }
}  // namespace

CTabbedPanel::CTabbedPanel() = default;

CTabbedPanel::~CTabbedPanel() = default;

// Takes ownership and ignores null. Pages get their windows in LayoutPages, so add them before
// Create.
void CTabbedPanel::AddPage(std::unique_ptr<CPanel> page) {
    if (page) pages_.push_back(std::move(page));
}

void CTabbedPanel::AddExtraControl(std::unique_ptr<CControl> control) {
    if (control) extras_.push_back(std::move(control));
}

ThemeSize CTabbedPanel::GetTabSize() const {
    return {static_cast<int>(200 * Scale()), theme_ ? theme_->GetSize(kTabHeightSize).cy : 0};
}

bool CTabbedPanel::Create(WindowHandle parent, const Bounds& bounds) {
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD, &bounds, "", 0)) return false;
    // A tab area whose width and height are both already positive is kept.
    if (tabAreaWidth_ <= 0 || tabAreaHeight_ <= 0) {
        if (styleFlags_ & kStripStyleMask) {
            tabAreaWidth_ = bounds.width;
            tabAreaHeight_ = theme_ ? 2 * theme_->GetSize(kPaddingSize).cy + theme_->GetSize(kStripSize).cy : 0;
        } else {
            tabAreaWidth_ = static_cast<int>(200 * Scale());
            tabAreaHeight_ = bounds.height;
        }
    }
    LayoutPages();
    for (const auto& extra : extras_) {
        // Extras that already have a window are left as they are.
        if (extra->Handle() != pui::kNoWindow) continue;
        ControlLayout layout;
        extra->GetLayout(layout);
        extra->Create(window_, {layout.x, layout.y, layout.width, layout.height});
        extra->Show(true);
    }
    return true;
}

// Pages are sized from layout_ times the scale, not from the bounds given to Create: a layout
// width of 800 at 150 percent is 1200, less the 300 wide tab column, so 900. Each run appends to
// tabs_, so a second one would add a second set of buttons.
void CTabbedPanel::LayoutPages() {
    const float s = Scale();
    const ThemeSize tab = GetTabSize();
    const Bounds pageBounds{tab.cx, 0, static_cast<int>(layout_.width * s) - tab.cx,
                            static_cast<int>(layout_.height * s)};
    // The first tab starts six margins down, below the caption, which OnPaint draws at two.
    Bounds tabBounds{0, 6 * (theme_ ? theme_->GetSize(kMarginSize).cy : 0), tab.cx, tab.cy};
    const uint32_t barColor = theme_ ? theme_->GetColor(kTabBarColor) : 0;
    for (const auto& page : pages_) {
        page->SetBackgroundColor(backgroundColorId_);
        page->Create(window_, pageBounds);
        page->ShowControls();
        auto tabButton = std::make_unique<CButton>(page->CommandId());
        tabButton->SetText(page->Text());
        tabButton->SetBackgroundColor(kTabAreaColor);
        tabButton->SetHighlightColorId(backgroundColorId_);
        tabButton->SetBar(static_cast<int>(2 * s), barColor);
        tabButton->SetHoverTracking(true);
        tabButton->SetHoverColorId(kTabAreaColor);
        tabButton->SetHoverBorder(0, 0);
        tabButton->Create(window_, tabBounds);
        tabs_.push_back(std::move(tabButton));
        tabBounds.y += tab.cy;
    }
    // Selected directly, so the parent gets no WM_PANEL_CHANGED for the first page.
    if (!pages_.empty()) SelectPage(pages_.front()->CommandId());
}

// An id that belongs to no page hides them all and leaves no tab selected.
void CTabbedPanel::SelectPage(int id) {
    for (const auto& page : pages_) page->Show(page->CommandId() == id);
    for (const auto& tab : tabs_) tab->SetSelected(tab->CommandId() == id);
}

void CTabbedPanel::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id >= kFirstPageId && id <= kLastPageId) {
        // Sent before the switch, so the parent handles it while the old page is still showing.
        // Clicking the current tab sends it too.
        pui::SendMessage(pui::GetParent(window_), WM_PANEL_CHANGED, 0, 0);
        SelectPage(id);
        return;
    }
    // Commands outside the page ids go up to the parent with their id, notify code and control
    // unchanged.
    SendCommand(pui::GetParent(window), static_cast<uint32_t>(id), static_cast<uint32_t>(notifyCode), control);
}

// Passes a page change reported from below on to this panel's parent, so it climbs through nested
// panels; 1 marks the message as handled.
LResult CTabbedPanel::OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_PANEL_CHANGED) return 0;
    pui::SendMessage(pui::GetParent(window), message, wParam, lParam);
    return 1;
}

void CTabbedPanel::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    painter.fillRect(0, 0, tabAreaWidth_, tabAreaHeight_, ToQColor(theme_->GetColor(kTabAreaColor)));
    if (valueText_.empty()) return;
    const ThemeSize margin = theme_->GetSize(kMarginSize);
    if (const QFont* font = theme_->GetFont(kCaptionFont).Font()) painter.setFont(*font);
    painter.setPen(ToQColor(theme_->GetColor(kCaptionColor)));
    // The rectangle is moved by the margins but keeps the full size, so it reaches past the
    // panel's edges.
    painter.drawText(QRect(margin.cx, 2 * margin.cy, paint.Width(), paint.Height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(valueText_));
}

}  // namespace ui
