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

// The PNG resource of the icon at the current scale, stretched into the rectangle; inverted
// colours with alpha times `alpha` when asked. False when the resource is missing or undecodable.
bool DrawResourceImage(QPainter& painter, const WindowRect& rect, const char* iconName, bool inverted, float alpha);
// Red, green and blue become 1 - value; alpha is multiplied by the factor.
QImage MakeInvertedBitmap(const QImage& image, float factor);
// The picture of a file; a null image when it cannot be read.
std::unique_ptr<QImage> LoadGdipImage(const std::string& path);

}  // namespace ui
