#pragma once
// Painting of owner-drawn windows: the paint scope every one of them uses, and the shared
// image helpers.
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "view/window.h"

namespace ui {

// The paint pattern: while a window handles WM_PAINT, the painter on its client area with the
// background already filled with the theme brush of the highlight colour id (while selected)
// or of the background colour id. Qt double-buffers the window, so one copy reaches the screen.
class CPaintScope {
public:
    explicit CPaintScope(const CWindow& window);
    bool IsValid() const { return painter_ != nullptr; }
    QPainter& Painter() { return *painter_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    QPainter* painter_;
    int width_ = 0;
    int height_ = 0;
};

// A colour reference 0x00BBGGRR as an opaque colour.
QColor ToQColor(uint32_t colorRef);

// Text of the controls: horizontal alignment 2 near, 3 far, anything else centred (the
// controls' alignment codes); vertically centred. With `oneLine` the text stays on one line and
// is cut with an ellipsis, otherwise it wraps at words. A null font keeps the painter's.
void DrawControlText(QPainter& painter, const QFont* font, QColor color, const QRect& rect, const std::string& text,
                     int alignment, bool oneLine);

// A 1-pixel-aligned rectangle outline as the owner-drawn controls frame themselves: a pen of
// the width and colour centred on the rectangle x, y, width, height, without anti-aliasing.
void DrawFrame(QPainter& painter, int x, int y, int width, int height, int penWidth, QColor color);

// The PNG resource of the icon at the current scale, stretched into the rectangle; inverted
// colours with alpha times `alpha` when asked. False when the resource is missing or undecodable.
bool DrawResourceImage(QPainter& painter, const WindowRect& rect, const char* iconName, bool inverted, float alpha);
// Red, green and blue become 1 - value; alpha is multiplied by the factor.
QImage MakeInvertedBitmap(const QImage& image, float factor);
// Red, green and blue become white (value + 1, saturated); alpha is multiplied by the factor.
QImage MakeSilhouette(const QImage& image, float factor);
// The picture of a file; a null image when it cannot be read.
std::unique_ptr<QImage> LoadGdipImage(const std::string& path);

}  // namespace ui
