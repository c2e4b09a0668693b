/*
 * Base for tabbed pages: it paints the caption, passes change messages up to the host and arranges
 * gallery tiles. The margins fixed in the constructor drive both the caption's place and the tile
 * grid. SetEffect, Save and Revert are empty hooks here, for derived pages to override.
 */
#include "view/panel.h"

#include <QPainter>

#include "base/protocol/private_messages.h"
#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kMarginSize = 105;
constexpr int kPanelColor = 21;
constexpr int kPanelTextColor = 58;
constexpr int kCaptionFont = 73;
constexpr int kCaptionColor = 26;
}  // namespace

CPanel::CPanel(const std::string& caption, int pageId) {
    const ThemeSize margin = theme_ ? theme_->GetSize(kMarginSize) : ThemeSize{12, 12};
    leftMargin_ = margin.cx;
    // Three margins deep to leave room for the caption: a margin of 12 gives 36, the caption is
    // drawn at 18 and tiles start at 72.
    topMargin_ = 3 * margin.cy;
    rightMargin_ = margin.cx;
    bottomMargin_ = margin.cy;
    commandId_ = pageId;
    name_ = caption;
    SetText(caption);
    backgroundColorId_ = kPanelColor;
    // This comparison must come before textColorId_ changes. A selected colour that already
    // differed from the text colour is kept.
    if (selectedTextColorId_ == textColorId_) selectedTextColorId_ = kPanelTextColor;
    textColorId_ = kPanelTextColor;
}

CPanel::~CPanel() = default;

bool CPanel::Create(WindowHandle parent, const Bounds& bounds) {
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD, &bounds, "", 0)) return false;
    Show(true);
    return true;
}

void CPanel::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_ || valueText_.empty()) return;
    QPainter& painter = paint.Painter();
    if (const QFont* font = theme_->GetFont(kCaptionFont).Font()) painter.setFont(*font);
    painter.setPen(ToQColor(theme_->GetColor(kCaptionColor)));
    painter.drawText(QRect(leftMargin_, topMargin_ / 2, paint.Width(), paint.Height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(valueText_));
}

LResult CPanel::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    return AnswerControlColors(*this, theme_, colors, child);
}

LResult CPanel::OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_PANEL_CHANGED) {
        // The parent has handled the change before this returns, but its own answer is dropped.
        pui::SendMessage(pui::GetParent(window), message, wParam, lParam);
        return 1;
    }
    if (message == WM_PANEL_SET_EFFECT) {
        SetEffect(reinterpret_cast<EffectParamDesc*>(lParam));
        return 1;
    }
    return 0;
}

ThemeSize CPanel::TileSize() const {
    const double s = g_dpiScale / 100.0;
    const int width = static_cast<int>(160 * s);
    const int marginHeight = theme_ ? theme_->GetSize(kMarginSize).cy : 0;
    // Caption line, two margins and the 16:9 picture: at scale 100 with a margin of 12, 16 + 24 +
    // 90 = 130.
    return {width, static_cast<int>(16 * s) + 2 * marginHeight + 9 * width / 16};
}

void CPanel::LayoutTiles() {
    const ThemeSize margin = theme_ ? theme_->GetSize(kMarginSize) : ThemeSize{};
    const ThemeSize tile = TileSize();
    const int clientWidth = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    int x = margin.cx;
    int y = 2 * topMargin_;
    for (int id = kFirstTileId; id <= kLastTileId; ++id) {
        CControl* control = FindControl(id);
        // The first unused id ends the layout, so tiles must be numbered without gaps.
        if (!control) return;
        control->SetWindowRect({x, y, x + tile.cx, y + tile.cy});
        x += margin.cx + tile.cx;
        // Tests whether the next tile still fits. With margins of 12, tiles of 160 and a client
        // width of 520, the third would start at 356, past the limit of 348, so it wraps. A row's
        // first tile is placed untested, so a narrow page gets one column.
        if (clientWidth - rightMargin_ - tile.cx < x) {
            y += tile.cy + margin.cy;
            x = margin.cx;
        }
    }
}

void CPanel::SetEffect(EffectParamDesc*) {}
void CPanel::Save() {}
void CPanel::Revert() {}

}  // namespace ui
