/*
 * Paints a button as its themed icon plus the dot fade; without a theme nothing is drawn.
 */
#include "view/roll_bar.h"

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

CRollBar::CRollBar(int commandId) : CButton(commandId) {}

CRollBar::~CRollBar() = default;

void CRollBar::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    if (const QImage* image = theme_->GetImage(iconName_)) {
        // Also serves as the side inset: height 40 and a 24 x 24 icon give 8, so at width 100 the
        // icon's x is 68, 38 centred or 8 left.
        const int margin = (height - image->height()) / 2;
        int x = width - image->width() - margin;
        if (iconPlacement_ == kIconCentred)
            x = (width - image->width()) / 2;
        else if (iconPlacement_ == kIconLeft)
            x = margin;
        painter.drawImage(x, margin, *image);
    }
    DrawDotFade(painter, width, height);
}

}  // namespace ui
