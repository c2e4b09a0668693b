/*
 * Builds and paints the two overlays of the mini window and passes on what they do not handle
 * themselves. Mouse moves and left clicks on an overlay's own surface go to the mini window
 * through ForwardMouse, while button and indicator commands are relayed by the OnCommand methods.
 * Both parts take their vertical position from MiniStripHeight, so the controls area starts where
 * a one-line strip ends. In the strip, text and service index decide the text band, the band
 * decides the line breaks, and those decide the height. Each part's Create must succeed before its
 * layout, text or indicator calls have a window to work on.
 */
#include "view/mainwindow/mini_window_parts.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "base/protocol/private_messages.h"
#include "broadcast/service_catalogue.h"
#include "view/draw.h"
#include "view/mainwindow/mini_window_layout.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kStripColorId = 12;
constexpr int kKeyColorId = 1;  // the controls area's see-through colour
constexpr int kRimColorId = 8;
constexpr int kTextColorId = 8;
constexpr int kTextFontId = 68;
constexpr int kTitleButtonSizeId = 78;
constexpr int kPaddingSizeId = 103;

// g_dpiScale is a percentage: 150 gives 1.5.
float Scale() { return static_cast<float>(g_dpiScale) / 100.0f; }

// Without a theme the sizes fall back to a default ThemeSize, so layout code can call this without
// its own null check.
ThemeSize SizeOf(const CTheme* theme, int id) { return theme ? theme->GetSize(id) : ThemeSize{}; }

// The mouse input a part of the mini window does not take itself reaches the mini window, at the
// same point of the screen: the parts are overlays, not targets.
bool ForwardMouse(WindowHandle from, WindowHandle to, uint32_t message, WParam wParam, LParam lParam) {
    // Other messages return false and so stay with the part's normal handling.
    if (message != pui::WM_MOUSEMOVE && message != pui::WM_LBUTTONDOWN && message != pui::WM_LBUTTONUP) return false;
    // The point in lParam is relative to the part, whose origin differs from the mini window's.
    // With a strip 40 high, (10, 5) in the controls area is (10, 45) in the mini window.
    const auto screen = pui::ClientToScreen(from, {pui::GetXParam(lParam), pui::GetYParam(lParam)});
    const auto local = screen ? pui::ScreenToClient(to, *screen) : std::nullopt;
    if (!local) return false;
    // Each coordinate travels as a 16-bit word, so a negative one keeps its bit pattern: -1 is
    // sent as 0xFFFF.
    pui::SendMessage(to, message, wParam,
                     pui::MakeLParam(static_cast<uint16_t>(local->x), static_cast<uint16_t>(local->y)));
    return true;
}

// Fills each line greedily with as many words as fit. Runs of blanks collapse to one, since empty
// parts are skipped.
QStringList WrapParagraph(const QFontMetrics& metrics, const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + ' ' + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        // The word does not fit behind the current line, so that line is finished and the word
        // starts a new one, cut by character if needed. Its tail stays in `line`, where the next
        // word may still join it.
        if (!line.isEmpty()) lines << line;
        line.clear();
        for (const QChar c : word) {
            // The emptiness test lets a line take at least one character even when that is wider
            // than `width`; without it, empty lines would be added.
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// The text broken into lines no wider than `width`: at its line breaks and blanks, and inside a
// word (an address) too long for a line of its own.
QStringList WrapToWidth(const QFontMetrics& metrics, const QString& text, int width) {
    QStringList lines;
    // Empty paragraphs are dropped, so consecutive line breaks leave no gap, and a text of blanks
    // alone yields no lines.
    for (const QString& paragraph : text.split('\n', Qt::SkipEmptyParts)) lines << WrapParagraph(metrics, paragraph, width);
    return lines;
}

}  // namespace

int MiniStripHeight(const CTheme* theme) {
    return SizeOf(theme, kTitleButtonSizeId).cy + 2 * SizeOf(theme, kPaddingSizeId).cy;
}

// --- Indicator ---

CMiniIndicator::CMiniIndicator(int channelIndex, int kind)
    : CButton(kCmdMiniIndicator + channelIndex), channelIndex_(channelIndex), kind_(kind) {
    // Must stay the colour that CMiniControlsWindow::Create sets as its colour key, or the
    // background would show up over the picture.
    backgroundColorId_ = kKeyColorId;
    highlightColorId_ = kKeyColorId;
}

void CMiniIndicator::SetKind(int kind) {
    if (kind_ == kind) return;
    kind_ = kind;
    Redraw();
}

void CMiniIndicator::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The whole square is filled with the rim colour, then the inside is painted over it, which
    // leaves the rim standing.
    painter.fillRect(0, 0, paint.Width(), paint.Height(), ToQColor(theme_->GetColor(kRimColorId)));
    // Truncated to whole pixels: 1 at 150 % scale, 2 at 200 %.
    const int rim = static_cast<int>(Scale());
    painter.fillRect(rim, rim, paint.Width() - 2 * rim, paint.Height() - 2 * rim,
                     ToQColor(theme_->GetColor(MiniColorIdOfKind(kind_))));
}

// --- Title strip ---

CMiniTitleWindow::CMiniTitleWindow()
    : closeButton_(kCmdMiniClose), maximizeButton_(kCmdMiniMaximize), serviceIndex_(kServiceCount) {
    // The service index starts at kServiceCount, which means no icon until SetText names a
    // service.
    backgroundColorId_ = kStripColorId;
    highlightColorId_ = kStripColorId;
    closeButton_.SetIconName("IDI_TITLE_CLOSE");
    maximizeButton_.SetIconName("IDI_TITLE_MAX");
    for (CButton* button : {&closeButton_, &maximizeButton_}) {
        button->SetIconPlacement(kIconCentred);
        button->SetBackgroundColor(kStripColorId);
    }
}

CMiniTitleWindow::~CMiniTitleWindow() = default;

bool CMiniTitleWindow::Create(WindowHandle miniWindow, int width) {
    miniWindow_ = miniWindow;
    const WindowRect rect{0, 0, width, MiniStripHeight(theme_)};
    if (!CreateInRect(miniWindow, "Static", pui::WS_CHILD, &rect, "", 0)) return false;
    pui::SetLayeredAlpha(window_, kMiniStripAlpha);
    const ThemeSize button = SizeOf(theme_, kTitleButtonSizeId);
    const ThemeSize padding = SizeOf(theme_, kPaddingSizeId);
    const int top = padding.cy;
    // The close button keeps one button width free at the right end. With width 400, buttons 30
    // wide and padding 5 it spans 340 to 370, and the maximise button 305 to 335. Layout computes
    // the same places, so a change here belongs there too.
    closeButton_.CreateButton(window_, {width - 2 * button.cx, top, width - button.cx, top + button.cy});
    const int shift = button.cx + padding.cx;
    maximizeButton_.CreateButton(window_,
                                 {width - 2 * button.cx - shift, top, width - button.cx - shift, top + button.cy});
    return true;
}

void CMiniTitleWindow::Layout(int width) {
    const ThemeSize button = SizeOf(theme_, kTitleButtonSizeId);
    const ThemeSize padding = SizeOf(theme_, kPaddingSizeId);
    // The height is worked out afresh because a new width can change the number of text lines. The
    // buttons stay in the top row however tall the strip gets.
    SetWindowRect({0, 0, width, HeightFor(width)});
    const int top = padding.cy;
    const int closeLeft = width - 2 * button.cx;
    closeButton_.SetWindowRect({closeLeft, top, closeLeft + button.cx, top + button.cy});
    const int maximizeLeft = width - 3 * button.cx - padding.cx;
    maximizeButton_.SetWindowRect({maximizeLeft, top, maximizeLeft + button.cx, top + button.cy});
}

bool CMiniTitleWindow::SetText(const std::string& text, int serviceIndex) {
    serviceIndex_ = serviceIndex;
    if (text == text_) return false;
    // Stored before the calls below, because Alpha and HeightFor both read text_.
    text_ = text;
    pui::SetLayeredAlpha(window_, Alpha());
    // A text longer than the strip makes it taller, line by line, rather than being cut.
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    SetWindowRect({0, 0, width, HeightFor(width)});
    Redraw();
    return true;
}

QRect CMiniTitleWindow::TextBand(int width) const {
    const int stripHeight = MiniStripHeight(theme_);
    const int padding = SizeOf(theme_, kPaddingSizeId).cx;
    int left = padding;
    int bandWidth = width - 3 * padding - SizeOf(theme_, kTitleButtonSizeId).cx;
    // The same condition as in OnPaint: space is reserved exactly when an icon is drawn. With a
    // strip 40 high, padding 5 and scale 1 the icon side is 36, so the band starts at 46 instead
    // of 5 and loses 41 of its width, leaving its right edge in place.
    if (serviceIndex_ < kServiceCount && FindServiceInfo(serviceIndex_)) {
        const int side = stripHeight - static_cast<int>(4 * Scale());
        left += padding + side;
        bandWidth -= padding + side;
    }
    // A very narrow strip would make the width negative, hence the floor of 0.
    return QRect(left, 0, std::max(bandWidth, 0), stripHeight);
}

QStringList CMiniTitleWindow::Lines(int width) const {
    if (!theme_ || text_.empty()) return {};
    const QFont* font = theme_->GetFont(kTextFontId).Font();
    // The width is at least 1, so even an empty band still gives lines, one character each.
    return WrapToWidth(QFontMetrics(font ? *font : QFont()), QString::fromStdString(text_),
                       std::max(TextBand(width).width(), 1));
}

int CMiniTitleWindow::HeightFor(int width) const {
    const int stripHeight = MiniStripHeight(theme_);
    const qsizetype lines = Lines(width).size();
    // One line or none keeps the plain strip height, which the buttons need anyway.
    if (lines <= 1 || !theme_) return stripHeight;
    const QFont* font = theme_->GetFont(kTextFontId).Font();
    const int lineHeight = QFontMetrics(font ? *font : QFont()).lineSpacing();
    // Three lines of 18 with padding 5 need 64, more than a strip of 40. Two lines of 12 need only
    // 34, so the strip stays at 40.
    return std::max(stripHeight, static_cast<int>(lines) * lineHeight + 2 * SizeOf(theme_, kPaddingSizeId).cy);
}

void CMiniTitleWindow::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_ || text_.empty()) return;
    QPainter& painter = paint.Painter();
    const float s = Scale();
    const int stripHeight = MiniStripHeight(theme_);
    const int padding = theme_->GetSize(kPaddingSizeId).cx;
    // The icon is a square with a small scaled margin above and below: in a strip of 40 at scale 1
    // with padding 5 it covers 5 to 41 across and 2 to 38 down.
    if (const ServiceInfo* service = serviceIndex_ < kServiceCount ? FindServiceInfo(serviceIndex_) : nullptr) {
        const int side = stripHeight - static_cast<int>(4 * s);
        const int iconTop = static_cast<int>(2 * s);
        DrawResourceImage(painter, {padding, iconTop, padding + side, stripHeight - iconTop}, service->iconName.c_str(),
                          false, 1.0f);
    }
    const QRect band = TextBand(paint.Width());
    const QStringList lines = Lines(paint.Width());
    const QFont* font = theme_->GetFont(kTextFontId).Font();
    const QColor color = ToQColor(theme_->GetColor(kTextColorId));
    // A single line is drawn from text_ itself in the full-height band; only wrapped text goes
    // through the row loop below.
    if (lines.size() <= 1) {
        DrawControlText(painter, font, color, band, text_, 2, true);
        return;
    }
    // Row height, top padding and line breaks must match those in HeightFor, or the last rows
    // would fall outside the strip.
    const int lineHeight = QFontMetrics(font ? *font : QFont()).lineSpacing();
    int top = theme_->GetSize(kPaddingSizeId).cy;
    for (const QString& line : lines) {
        DrawControlText(painter, font, color, QRect(band.left(), top, band.width(), lineHeight), line.toStdString(), 2,
                        true);
        top += lineHeight;
    }
}

void CMiniTitleWindow::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    // The buttons are children of the strip, so their commands arrive here first. Close goes on as
    // the same command, maximise as a private message; other ids end here.
    if (id == kCmdMiniClose)
        SendCommand(miniWindow_, kCmdMiniClose, 0, window_);
    else if (id == kCmdMiniMaximize)
        pui::SendMessage(miniWindow_, WM_MINI_TOGGLE_MAXIMIZE, 0, 0);
}

bool CMiniTitleWindow::OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                                       LResult& result) {
    // A forwarded message counts as handled and skips the base class; if the point cannot be
    // converted, the base class gets it.
    if (window == window_ && ForwardMouse(window_, miniWindow_, message, wParam, lParam)) return true;
    return CWindow::OnWindowMessage(window, message, wParam, lParam, result);
}

// --- Controls area ---

CMiniControlsWindow::CMiniControlsWindow() {
    // Painting the background in the key colour is what lets the picture show through, once Create
    // has set that key.
    backgroundColorId_ = kKeyColorId;
    highlightColorId_ = kKeyColorId;
}

CMiniControlsWindow::~CMiniControlsWindow() {
    // The indicators' windows go before the area's.
    indicators_.clear();
}

bool CMiniControlsWindow::Create(WindowHandle miniWindow) {
    miniWindow_ = miniWindow;
    const auto client = pui::GetClientRect(miniWindow).value_or(pui::Rect{});
    const int strip = MiniStripHeight(theme_);
    // The bottom is never above the top: a mini window shorter than the strip gives an area of
    // height 0, not an inverted rectangle.
    const WindowRect rect{0, strip, client.width, std::max(client.height, strip)};
    if (!CreateInRect(miniWindow, "Static", pui::WS_CHILD, &rect, "Mini Controls", 0)) return false;
    // Needs the window made above. The key has to equal the background colour set in the
    // constructors; the literal is used only without a theme.
    pui::SetLayeredColorKey(window_, theme_ ? theme_->GetColor(kKeyColorId) : 0x020202);
    return true;
}

bool CMiniControlsWindow::AddIndicator(int channelIndex, int kind) {
    auto indicator = std::make_unique<CMiniIndicator>(channelIndex, kind);
    // Made with an empty rectangle, so it has no visible size until ArrangeIndicators runs. An
    // indicator whose window fails is destroyed here and never enters the list.
    if (!indicator->CreateButton(window_, {0, 0, 0, 0})) return false;
    indicators_.push_back(std::move(indicator));
    return true;
}

void CMiniControlsWindow::Layout() {
    const auto client = pui::GetClientRect(miniWindow_).value_or(pui::Rect{});
    const int strip = MiniStripHeight(theme_);
    SetWindowRect({0, strip, client.width, std::max(client.height, strip)});
    // Called directly so that new indicators are placed even when the area's own size stays the
    // same.
    ArrangeIndicators();
    Redraw();
}

void CMiniControlsWindow::ArrangeIndicators() {
    // Measured on the area itself, since the indicators are its children and their positions count
    // from its corner.
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const std::vector<Bounds> squares =
        ArrangeMiniIndicators(client.width, client.height, static_cast<int>(indicators_.size()));
    // There is one square per indicator, so the index is valid in both lists. The order of adding
    // sets the place: the first indicator is the rightmost.
    for (size_t i = 0; i < indicators_.size(); ++i) {
        const Bounds& b = squares[i];
        indicators_[i]->SetWindowRect({b.x, b.y, b.x + b.width, b.y + b.height});
        indicators_[i]->Redraw();
    }
}

void CMiniControlsWindow::SetChannelKind(int channelIndex, int kind) {
    // Matches by channel index, not by place in the list; an unknown channel changes nothing.
    for (const auto& indicator : indicators_)
        if (indicator->ChannelIndex() == channelIndex) indicator->SetKind(kind);
}

void CMiniControlsWindow::RedrawIndicators() {
    for (const auto& indicator : indicators_) indicator->Redraw();
}

void CMiniControlsWindow::SetGripVisible(bool visible) {
    gripVisible_ = visible;
    Redraw();
}

void CMiniControlsWindow::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    // With the grip hidden nothing is drawn here, and the indicators paint themselves as windows
    // of their own.
    if (!paint.IsValid() || !theme_ || !gripVisible_) return;
    const QImage* grip = theme_->GetImage("IDI_RESIZE");
    if (!grip) return;
    // Places the image by its bottom-left corner. With height 200, scale 1 and an image 16 high it
    // runs from 180 to 196.
    const int inset = static_cast<int>(4 * Scale());
    const int bottom = paint.Height() - inset;
    const WindowRect rect{inset, bottom - grip->height(), inset + grip->width(), bottom};
    DrawImage(paint.Painter(), grip, &rect);
}

void CMiniControlsWindow::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (window != window_) return;
    // Only ids of the indicator range pass: channel 2 sends 0xC002, and index 99 is the last one
    // relayed. The id is kept unchanged, so the mini window can subtract kCmdMiniIndicator to get
    // the channel.
    if (id >= kCmdMiniIndicator && id < kCmdMiniIndicator + kMiniIndicatorCount)
        SendCommand(miniWindow_, static_cast<uint32_t>(id), static_cast<uint32_t>(notifyCode), control);
}

void CMiniControlsWindow::OnSize(WindowHandle window, int, int, int) {
    // The squares scale with the area's width, so a size change needs new places even when Layout
    // was not the cause.
    if (window == window_) ArrangeIndicators();
}

bool CMiniControlsWindow::OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                                          LResult& result) {
    // Only the area's own messages are forwarded, by the same rule as in the strip.
    if (window == window_ && ForwardMouse(window_, miniWindow_, message, wParam, lParam)) return true;
    return CWindow::OnWindowMessage(window, message, wParam, lParam, result);
}

}  // namespace ui
