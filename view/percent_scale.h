#pragma once
// The percent scale under the slider and the range control: a track line and 101 ticks, every
// tenth int(6 s) high, every fifth int(4 s), the others int(2 s), drawn up from the baseline as
// one polyline. s = g_dpiScale / 100.
#include <QColor>

class QPainter;

namespace ui {

struct PercentScale {
    int trackStart = 0;  // the track line runs from here to trackEnd on the baseline
    int trackEnd = 0;
    int tickStart = 0;   // tick i lies at tickStart + i x tickSpan / 100
    int tickSpan = 0;
    int baseline = 0;
};

void DrawPercentScale(QPainter& painter, const PercentScale& scale, QColor color, int penWidth);

// int(v x s) for the tick heights and pen widths of the scale's controls.
int ScaledByDpi(double value);

}  // namespace ui
