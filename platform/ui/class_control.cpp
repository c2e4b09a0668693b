/*
 * Connects the Qt widgets behind system-class windows to the message system: a factory picks the
 * control for a window class, and the control's parts call the three helpers from their event and
 * paint handlers. Input goes to the window's target first and falls through to Qt when the target
 * leaves it. A part that takes its colours from the parent asks for them before offering the
 * paint, so its palette is up to date by the time anyone draws.
 */
#include "platform/ui/class_control.h"

#include <QApplication>
#include <QBrush>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/combo_control.h"
#include "platform/ui/edit_control.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"

namespace platform::ui::detail {

namespace {

QColor FromColorRef(uint32_t colorRef) { return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

}  // namespace

std::unique_ptr<ClassControl> MakeClassControl(HostWidget& host, const WindowParams& params) {
    switch (params.windowClass) {
    case WindowClass::kEdit: return MakeEditControl(host, params.style);
    case WindowClass::kComboBox: return MakeComboControl(host, params);
    default: return nullptr;
    }
}

// Only a swallowed key answers true. Focus changes are announced to the target but answer false,
// so Qt still processes them.
bool OfferToTarget(HostWidget* host, QEvent* event) {
    if (!host) return false;
    LResult ignored;
    switch (event->type()) {
    case QEvent::KeyPress: return host->DeliverKey(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease: return host->DeliverKey(static_cast<QKeyEvent*>(event), false);
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Opening a combo box's list keeps the focus where it is.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
        if (event->type() == QEvent::FocusIn)
            host->Deliver(WM_SETFOCUS, 0, 0, ignored);
        else
            host->Deliver(WM_KILLFOCUS, HandleOf(QApplication::focusWidget()), 0, ignored);
        return false;
    }
    default: return false;
    }
}

// The painter ends when this returns. Qt allows one active painter per widget, and the control may
// open its own next.
bool OfferPaint(HostWidget* host, QWidget* part) {
    if (!host) return false;
    QPainter painter(part);
    return host->DeliverPaint(painter);
}

void ApplyParentColors(HostWidget* asking, QWidget* part) {
    if (!asking) return;
    ControlColors colors;
    const LResult answer = SendMessage(HandleOf(asking->parentWidget()), WM_CTLCOLOREDIT,
                                       reinterpret_cast<WParam>(&colors), static_cast<LParam>(asking->Handle()));
    if (answer == 0) {
        if (part->testAttribute(Qt::WA_SetPalette)) part->setPalette(QPalette());
        return;
    }
    // Starts from the system palette, so a text colour from an earlier answer does not linger.
    QPalette palette = QApplication::palette(part);
    const QColor fill = reinterpret_cast<const QBrush*>(answer)->color();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button}) palette.setColor(role, fill);
    if (colors.text) {
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(role, FromColorRef(*colors.text));
    }
    // This runs inside paint handlers, and setPalette asks for a repaint, so setting an unchanged
    // palette would repaint without end.
    if (!part->testAttribute(Qt::WA_SetPalette) || part->palette() != palette) part->setPalette(palette);
}

}  // namespace platform::ui::detail
