/*
 * Draws the scale and the caption in device pixels, leaving the painter's pen, font and hints as
 * they were by saving and restoring its state.
 */
#include "view/percent_scale.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <vector>

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

void DrawScaleCaption(QPainter& painter, const CTheme* theme, uint32_t color, int width, int height,
                      const std::string& text) {
    constexpr int kCaptionFont = 68;
    if (!theme) return;
    painter.save();
    if (const QFont* font = theme->GetFont(kCaptionFont).Font()) painter.setFont(*font);
    painter.setPen(ToQColor(color));
    painter.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(text));
    painter.restore();
}

// The fraction is cut off, not rounded: 6 at scale 125 is 7.5 and gives 7.
int ScaledByDpi(double value) { return static_cast<int>(value * g_dpiScale / 100.0); }

void DrawPercentScale(QPainter& painter, const PercentScale& scale, QColor color, int penWidth) {
    painter.save();
    // Thin lines stay on whole pixels: the ticks are one pen wide.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(scale.trackStart, scale.baseline, scale.trackEnd, scale.baseline);
    std::vector<QPointF> points;
    points.reserve(3 * 101);
    const double y = scale.baseline;
    for (int i = 0; i <= 100; ++i) {
        // Computed from the start for each tick, so no rounding error builds up: a span of 250
        // puts tick 3 at 7.5.
        const double x = scale.tickStart + i * static_cast<double>(scale.tickSpan) / 100.0;
        const int height = i % 10 == 0 ? ScaledByDpi(6) : i % 5 == 0 ? ScaledByDpi(4) : ScaledByDpi(2);
        // Up from the baseline and back again, so the link to the next tick runs along the
        // baseline instead of slanting between tips.
        points.emplace_back(x, y);
        points.emplace_back(x, y - height);
        points.emplace_back(x, y);
    }
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    painter.restore();
}

}  // namespace ui
