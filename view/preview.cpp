/*
 * Paints a gallery tile: a 16:9 picture or a placeholder on top, with the caption in the space
 * below. The caption also steers behaviour, since a text beginning with "custom" marks an entry
 * that shows its picture only while checked and gives it up when unchecked. Clicks are passed to
 * the parent as commands. The video variant adds a destructor that tells the core to stop the
 * preview running in its window.
 */
#include "view/preview.h"

#include <QPainter>
#include <QPolygon>
#include <strings.h>

#include "base/source_preview_desc.h"
#include "view/draw.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kTileColor = 22;
constexpr int kCheckedFill = 27;
constexpr int kPlaceholderFill = 21;
constexpr int kPlaceholderMark = 25;  // grey, clear on the fill
constexpr int kCaptionMargin = 103;
constexpr uint32_t kCmdStopSourcePreview = 12;  // the core's CMD_STOP_SOURCE_PREVIEW
constexpr int32_t kVideoPreviewKind = 3;
constexpr const char* kCustomPrefix = "custom";
}  // namespace

CPreview::CPreview() { backgroundColorId_ = kTileColor; }

CPreview::~CPreview() = default;

bool CPreview::Create(WindowHandle parent, const Bounds& bounds) {
    return CWindow::Create(parent, "Static", pui::WS_CHILD, &bounds, "", 0);
}

// Ignores case and looks only at the first six characters: "Custom 2" matches, "cust" is too
// short.
bool CPreview::IsCustomEntry() const {
    return valueText_.size() >= 6 && strncasecmp(valueText_.c_str(), kCustomPrefix, 6) == 0;
}

void CPreview::FreePicture() {
    picture_.pixels.clear();
    // clear() alone would keep the buffer's capacity; this asks for the memory back.
    picture_.pixels.shrink_to_fit();
    picture_.width = 0;
    picture_.height = 0;
}

void CPreview::SetPicture(const PreviewImage& picture) {
    picture_ = picture;
    Redraw();
}

void CPreview::ClearPicture() {
    FreePicture();
    Redraw();
}

void CPreview::SetChecked(bool checked) {
    // After this a custom entry needs a new SetPicture before it can show a picture again.
    if (!checked && IsCustomEntry()) FreePicture();
    CControl::SetChecked(checked);
}

bool CPreview::OnLButtonUp(WindowHandle window, int, int, uint32_t) {
    // The tile does not change its own checked state here; the parent learns which tile it was
    // from the command id.
    SendCommand(pui::GetParent(window), kPreviewClicked, static_cast<uint32_t>(commandId_), window);
    return true;
}

// Uses theme_ without a test, so callers must check it first, as OnPaint does.
void CPreview::DrawPlaceholder(QPainter& painter, int width, int height) const {
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    // The frame and the circle stand out from the fill: a page gives its tiles its own colour as
    // their background, which is the fill's, and would leave the placeholder unseen.
    const int markColorId = backgroundColorId_ == kPlaceholderFill ? kPlaceholderMark : backgroundColorId_;
    const QColor tileColor = ToQColor(theme_->GetColor(markColorId));
    painter.fillRect(0, 0, width, height, ToQColor(theme_->GetColor(kPlaceholderFill)));
    DrawFrame(painter, 0, 0, width, height, static_cast<int>(2 * s), tileColor);
    if (!IsCustomEntry()) return;
    // For a picture area of 160 x 90 the circle is 54 across, the plus 32 long and its pen 9 wide.
    const double d = 0.6 * height;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileColor);
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), d / 2, d / 2);
    const int arm = static_cast<int>(d * 0.6);
    const int left = (width - arm) / 2;
    const int top = (height - arm) / 2;
    // One stroke draws the plus: left to right, back to the centre, then up and down through it.
    // In the 160 x 90 case it runs from 64 to 96 across and from 29 to 61 down.
    const QPolygon plus({{left, height / 2}, {left + arm, height / 2}, {width / 2, height / 2},
                         {width / 2, top}, {width / 2, top + arm}});
    painter.setPen(QPen(ToQColor(theme_->GetColor(kPlaceholderFill)), d / 6, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(plus);
    painter.restore();
}

void CPreview::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    // Painted first, so the picture or placeholder covers its upper part and the checked colour
    // stays visible behind the caption.
    if (IsChecked()) painter.fillRect(0, 0, width, height, ToQColor(theme_->GetColor(kCheckedFill)));

    // 16:9 of the tile's width; the caption takes what is left below.
    const int pictureHeight = static_cast<int>(width * 9 * 0.0625);
    // The buffer must hold all the bytes its dimensions promise, since QImage reads the memory by
    // width, height and row length alone.
    const bool hasPixels = picture_.width > 0 && picture_.height > 0 && picture_.HasPixels() &&
                           picture_.pixels.size() >= picture_.ByteCount();
    if (hasPixels && (!IsCustomEntry() || IsChecked())) {
        // BGRA top row first is Qt's 32-bit RGB layout; the alpha byte is dropped, as a DIB does.
        const QImage wrapped(picture_.pixels.data(), picture_.width, picture_.height, picture_.width * 4,
                             QImage::Format_RGB32);
        painter.drawImage(QRect(0, 0, width, width * 9 / 16), wrapped.convertToFormat(QImage::Format_RGB888));
    } else {
        DrawPlaceholder(painter, width, pictureHeight);
    }

    // alignment_ only switches the caption on or off; a shown caption is centred whatever other
    // value it has.
    if (!valueText_.empty() && alignment_ != kAlignNone) {
        const int margin = theme_->GetSize(kCaptionMargin).cx;
        const int colorId = IsSelected() ? selectedTextColorId_ : textColorId_;
        DrawControlText(painter, theme_->GetFont(fontId_).Font(), ToQColor(theme_->GetColor(colorId)),
                        QRect(margin, pictureHeight, width - 2 * margin, height - pictureHeight), valueText_,
                        kAlignCentre, true);
    }
}

CVideoContextPreview::CVideoContextPreview() = default;

// Runs before the base class destructors, so window_ still names the window whose preview has to
// stop. A tile that got no window has nothing to stop.
CVideoContextPreview::~CVideoContextPreview() {
    if (window_ == pui::kNoWindow) return;
    SourcePreviewDesc preview;
    preview.window = window_;
    preview.idText = sourceId_;
    preview.kind = kVideoPreviewKind;
    if (g_view) g_view->DoCommand(kCmdStopSourcePreview, &preview);
}

}  // namespace ui
