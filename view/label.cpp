/*
 * Draws a static text that can act as a link. IsLink decides on the hand cursor and the underline,
 * while a click depends on the address alone: with one it opens the address, without one it sends
 * the label's command to the parent. Painting needs a theme, which supplies font and colour.
 */
#include "view/label.h"

#include <QFontMetrics>

#include "base/logfile.h"
#include "platform/ui/shell.h"
#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kLabelTextColor = 56;
}

CLabel::CLabel() {
    // Compared before textColorId_ is replaced, so a selected colour that was set apart from the
    // text colour survives.
    if (selectedTextColorId_ == textColorId_) selectedTextColorId_ = kLabelTextColor;
    textColorId_ = kLabelTextColor;
}

CLabel::~CLabel() = default;

bool CLabel::Create(WindowHandle parent, const Bounds& bounds) {
    return CWindow::Create(parent, "STATIC", pui::WS_CHILD, &bounds, "", static_cast<uint32_t>(commandId_));
}

// Style 1 gives the link look without an address; a click on such a label still sends the command.
bool CLabel::IsLink() const { return style_ == 1 || !linkAddress_.empty(); }

LResult CLabel::OnSetCursor(WindowHandle window, WindowHandle, uint32_t, uint32_t) {
    // 0 reports the cursor as not set here; 1 below reports it as done.
    if (!IsLink()) return 0;
    pui::SetWindowCursor(window, pui::CursorShape::kHand);
    return 1;
}

bool CLabel::OnLButtonDown(WindowHandle window, bool, int, int, uint32_t) {
    // Plain labels send the command too, not only those that look like links.
    if (!linkAddress_.empty())
        OpenWebLink(linkAddress_);
    else
        SendCommand(pui::GetParent(window), static_cast<uint32_t>(commandId_), notifyValue_, window);
    return true;
}

void CLabel::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const QFont* font = theme_->GetFont(fontId_).Font();
    const QColor color = ToQColor(theme_->GetColor(textColorId_));
    DrawControlText(painter, font, color, QRect(0, 0, paint.Width(), paint.Height()), valueText_, alignment_,
                    (options_ & kLabelOneLine) != 0);
    if (!IsLink()) return;
    const QFontMetrics metrics(font ? *font : painter.font());
    const QString measured = QString::fromStdString(linkAddress_.empty() ? valueText_ : linkAddress_);
    const int width = metrics.horizontalAdvance(measured);
    // The lower edge of a text line centred in the label: height 30 with a line of 16 gives y =
    // 23.
    const int y = (paint.Height() + metrics.height()) / 2;
    painter.save();
    // Without antialiasing the line stays sharp; save and restore keep this setting and the pen
    // from later drawing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(color);
    painter.drawLine(0, y, width, y);
    painter.restore();
}

bool OpenWebLink(const std::string& address) {
    // Both failures are logged and give false; the caller in OnLButtonDown ignores the result and
    // treats the click as handled.
    switch (pui::OpenLink(address)) {
    case pui::ShellResult::kOpened: return true;
    case pui::ShellResult::kRefused:
        g_logfile.PrintA("Not opening \"%s\": only http and https links are opened", address.c_str());
        return false;
    case pui::ShellResult::kFailed:
        g_logfile.PrintA("Failed to open \"%s\"", address.c_str());
        return false;
    }
    return false;
}

}  // namespace ui
