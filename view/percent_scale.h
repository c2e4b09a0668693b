#pragma once
// The percent scale under the slider and the range control: a track line and 101 ticks, every
// tenth int(6 s) high, every fifth int(4 s), the others int(2 s), drawn up from the baseline as
// one polyline. s = g_dpiScale / 100.
#include <QColor>

#include <cstdint>
#include <string>

class QPainter;

namespace ui {

class CTheme;

struct PercentScale {
    int trackStart = 0;  // the track line runs from here to trackEnd on the baseline
    int trackEnd = 0;
    int tickStart = 0;   // tick i lies at tickStart + i x tickSpan / 100
    int tickSpan = 0;
    int baseline = 0;
};

void DrawPercentScale(QPainter& painter, const PercentScale& scale, QColor color, int penWidth);

// The value caption both controls show at their top left, in the caption font (68), when a
// theme is there to give the font.
void DrawScaleCaption(QPainter& painter, const CTheme* theme, uint32_t color, int width, int height,
                      const std::string& text);

// int(v x s) for the tick heights and pen widths of the scale's controls.
int ScaledByDpi(double value);

}  // namespace ui
