/*
 * Holds the drawing helpers shared by the owner-drawn windows. CPaintScope borrows the platform's
 * painter for the window, fills the background and turns anti-aliasing on; text, frames and images
 * are then drawn through that painter. DrawControlText, DrawFrame and DrawImage into a rectangle
 * restore the painter's state, while DrawDotFade leaves its pen and brush set. The recolouring
 * functions work on a converted copy, so the source image keeps its pixels.
 */
#include "view/draw.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPen>

#include "platform/sys/resources.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "view/theme.h"

namespace ui {

CPaintScope::CPaintScope(const CWindow& window)
    : painter_(platform::ui::GetPaintPainter(window.Handle())) {
    // Without a painter the sizes stay 0 and IsValid is false; callers must test it before
    // Painter(), which dereferences the pointer.
    if (!painter_) return;
    if (const auto client = platform::ui::GetClientRect(window.Handle())) {
        width_ = client->width;
        height_ = client->height;
    }
    if (CTheme* theme = window.Theme()) {
        const QBrush* brush = theme->GetBrush(window.IsSelected() ? window.HighlightColorId() : window.BackgroundColorId());
        if (brush) painter_->fillRect(0, 0, width_, height_, *brush);
    }
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

bool CWindow::DrawImage(QPainter& painter, const QImage* image, const WindowRect* rect) const {
    if (!image || image->isNull()) return false;
    if (rect) {
        // An icon drawn into a box of another size is filtered, not cut to every n-th pixel.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // WindowRect holds edges and QRect takes a size: 8, 12, 32, 36 becomes a box of 24 by 24.
        painter.drawImage(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), *image);
        painter.restore();
        return true;
    }
    const auto client = platform::ui::GetClientRect(window_);
    if (!client) return false;
    // Centred at its own size. An image larger than the window gets a negative offset and loses
    // the same on both sides: 24 pixels in 20 start at -2.
    painter.drawImage(QPoint((client->width - image->width()) >> 1, (client->height - image->height()) >> 1), *image);
    return true;
}

void CWindow::DrawDotFade(QPainter& painter, int width, int height) const {
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int f = static_cast<int>(10 * s);
    const int d = static_cast<int>(2 * s);
    // With a step of 0 the loops below would not end.
    if (f <= 0) return;
    int grey = theme_ ? static_cast<int>(theme_->GetColor(11) & 0xFF) : 0x1E;
    // At 100 % the rows start 110 above the bottom and follow every 10 pixels, which makes 11.
    // Each is 4 lighter than the one above: without a theme the greys run from 34 to 74.
    for (int y = height - static_cast<int>((f + 100) * s); y < height; y += f) {
        grey = (grey + 4) % 256;
        painter.setBrush(QColor(grey, grey, grey));
        for (int x = 0; x <= width; x += f) painter.drawEllipse(x, y, d, d);
    }
}

QColor ToQColor(uint32_t colorRef) {
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

void DrawControlText(QPainter& painter, const QFont* font, QColor color, const QRect& rect, const std::string& text,
                     int alignment, bool oneLine) {
    if (text.empty() || rect.width() <= 0) return;
    painter.save();
    if (font) painter.setFont(*font);
    painter.setPen(color);
    const Qt::Alignment horizontal = alignment == 2 ? Qt::AlignLeft : alignment == 3 ? Qt::AlignRight : Qt::AlignHCenter;
    QString shown = QString::fromStdString(text);
    int flags = static_cast<int>(horizontal | Qt::AlignVCenter);
    if (oneLine) {
        // Measured after setFont, so that the cut fits the font the text is drawn in.
        shown = painter.fontMetrics().elidedText(shown, Qt::ElideRight, rect.width());
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::TextWordWrap;
    }
    painter.drawText(rect, flags, shown);
    painter.restore();
}

void DrawFrame(QPainter& painter, int x, int y, int width, int height, int penWidth, QColor color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color);
    pen.setWidth(penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel past the given size with a pen of 1: a width of 10 colours 11
    // columns. The mitre join above keeps the corners square.
    painter.drawRect(x, y, width, height);
    painter.restore();
}

bool DrawResourceImage(QPainter& painter, const WindowRect& rect, const char* iconName, bool inverted, float alpha) {
    const auto bytes = platform::sys::FindResource(MakeScaledResourceName(iconName), "PNG");
    if (bytes.empty()) return false;
    QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    if (image.isNull()) return false;
    // alpha has no effect unless the image is inverted.
    if (inverted) image = MakeInvertedBitmap(image, alpha);
    painter.drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), image);
    return true;
}

QImage MakeInvertedBitmap(const QImage& image, float factor) {
    // In this format a pixel is one QRgb whose colours are not premultiplied by alpha, so they can
    // be changed independently of it.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            // Clamped because a factor above 1 can leave the byte's range: 200 times 0.5 gives
            // 100, 200 times 2 gives 255.
            const int a = std::clamp(static_cast<int>(qAlpha(p) * factor), 0, 255);
            row[x] = qRgba(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p), a);
        }
    }
    return out;
}

QImage MakeSilhouette(const QImage& image, float factor) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = std::clamp(static_cast<int>(qAlpha(row[x]) * factor), 0, 255);
            // Only the alpha of the source survives, so the shape stays and its colours are lost.
            row[x] = qRgba(255, 255, 255, a);
        }
    }
    return out;
}

std::unique_ptr<QImage> LoadGdipImage(const std::string& path) {
    // The pointer is never null, even when loading fails; test the image with isNull, as DrawImage
    // does.
    return std::make_unique<QImage>(QString::fromStdString(path));
}

}  // namespace ui
