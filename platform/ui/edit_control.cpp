/*
 * Provides the edit controls on QLineEdit and QPlainTextEdit. MakeEditControl chooses between them
 * by ES_MULTILINE and pairs a widget, which takes Qt's events and painting, with a control object
 * that answers the edit messages. MakeFieldControl wraps an existing EditLine, so a combo box's
 * field answers the same messages in a window of its own. Both widgets ask for colours and offer
 * their painting through their host; keys and focus go the same way, except in an EditLine told
 * not to offer them.
 */
#include "platform/ui/edit_control.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

#include "platform/ui/beep.h"

namespace platform::ui::detail {

namespace {

// ES_NUMBER: whatever would put a non-digit into the field (typed, pasted or dropped) is
// refused with a beep.
class DigitsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Judges the whole text the field would hold, not just the new part: "12a" is refused. An
    // empty text passes, so the user can clear the field.
    State validate(QString& input, int&) const override {
        const bool digits = std::all_of(input.begin(), input.end(), [](QChar c) { return c >= '0' && c <= '9'; });
        if (digits) return Acceptable;
        Beep();
        return Invalid;
    }
};

// ES_CENTER wins when both bits are set.
Qt::Alignment AlignmentOf(uint32_t style) {
    const Qt::Alignment horizontal = (style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

// Selection bounds of EM_SETSEL clamped to a text of `length` characters.
struct Selection {
    int start;
    int end;
};
// Expects a start of 0 or more; both callers deal with a negative one first. For 10 characters, 2
// and -1 give {2, 10}, and a start of 50 becomes 10. An end before the start is kept as it is.
Selection Clamp(WParam wParam, LParam lParam, int length) {
    const int start = std::min(static_cast<int>(static_cast<intptr_t>(wParam)), length);
    int end = static_cast<int>(lParam);
    if (end < 0 || end > length) end = length;
    return {start, end};
}

// WM_SETFONT and WM_GETFONT, shared by both kinds of edit.
class FontMessages {
protected:
    bool HandleFont(QWidget* body, uint32_t message, WParam wParam, LResult& result) {
        if (message == WM_SETFONT) {
            // A null font changes nothing, yet the message counts as handled.
            if (const auto* font = reinterpret_cast<const QFont*>(wParam)) {
                font_ = *font;
                body->setFont(*font_);
            }
            result = 0;
            return true;
        }
        if (message == WM_GETFONT) {
            result = font_ ? reinterpret_cast<LResult>(&*font_) : 0;
            return true;
        }
        return false;
    }

private:
    // A copy, so the address answered to WM_GETFONT does not depend on the sender's font. The next
    // WM_SETFONT changes it in place.
    std::optional<QFont> font_;
};

// Serves a standalone edit and a combo box's field alike. The field's line is a child of the combo
// box and not of the window this control answers for, so it can go first; line_ is then null, the
// text reads as empty and messages are left unhandled.
class LineControl final : public ClassControl, FontMessages {
public:
    explicit LineControl(EditLine* line) : line_(line) {}
    QWidget* Body() const override { return line_; }
    std::string Text() const override { return line_ ? line_->text().toStdString() : std::string(); }
    void SetText(const std::string& text) override {
        if (line_) line_->setText(QString::fromStdString(text));
    }

    bool DefaultMessage(uint32_t message, WParam wParam, LParam lParam, LResult& result) override {
        if (!line_) return false;
        if (HandleFont(line_, message, wParam, result)) return true;
        result = 0;
        switch (message) {
        case EM_SETSEL: {
            if (static_cast<intptr_t>(wParam) < 0) {
                line_->deselect();
                return true;
            }
            const Selection s = Clamp(wParam, lParam, static_cast<int>(line_->text().size()));
            // Equal bounds only place the caret. An end before the start gives a negative length,
            // which QLineEdit accepts: 5 and 2 select the three characters from 2 up to 5.
            if (s.start == s.end)
                line_->setCursorPosition(s.start);
            else
                line_->setSelection(s.start, s.end - s.start);
            return true;
        }
        case EM_GETSEL: {
            // Without a selection both bounds are the caret's position.
            const int start = line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
            const int end = line_->hasSelectedText() ? line_->selectionEnd() : start;
            result = MakeLParam(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
            return true;
        }
        case EM_SCROLLCARET:
            line_->update();  // the line keeps its caret in view whenever it moves
            return true;
        case EM_SETCUEBANNER:
            line_->SetCue(QString::fromUtf8(reinterpret_cast<const char*>(lParam)), wParam != 0);
            result = 1;
            return true;
        default: return false;
        }
    }

private:
    QPointer<EditLine> line_;
};

// ES_MULTILINE.
class EditBox final : public QPlainTextEdit, public HostedPart {
public:
    EditBox(HostWidget* host, uint32_t style) : QPlainTextEdit(host), host_(host) {
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode((style & ES_AUTOHSCROLL) ? NoWrap : WidgetWidth);
        setTabChangesFocus(false);
        // As an edit control: a scroll bar only when the style asks for one, and the text close
        // to the edges, so a box one line high shows its line whole.
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(1);
    }
    HostWidget* OwnHost() const override { return host_; }

protected:
    // A key the target swallows stops here; focus changes go on to Qt, because OfferToTarget
    // answers false for them.
    bool event(QEvent* event) override { return OfferToTarget(host_, event) || QPlainTextEdit::event(event); }
    void paintEvent(QPaintEvent* event) override {
        ApplyParentColors(host_, this);
        // A QPlainTextEdit draws on its viewport, so that is the widget the target's painter has
        // to open.
        if (!OfferPaint(host_, viewport())) QPlainTextEdit::paintEvent(event);
    }

private:
    QPointer<HostWidget> host_;
};

class BoxControl final : public ClassControl, FontMessages {
public:
    explicit BoxControl(EditBox* box) : box_(box) {}
    QWidget* Body() const override { return box_; }
    std::string Text() const override { return box_->toPlainText().toStdString(); }
    void SetText(const std::string& text) override { box_->setPlainText(QString::fromStdString(text)); }

    bool DefaultMessage(uint32_t message, WParam wParam, LParam lParam, LResult& result) override {
        if (HandleFont(box_, message, wParam, result)) return true;
        result = 0;
        QTextCursor cursor = box_->textCursor();
        switch (message) {
        case EM_SETSEL: {
            if (static_cast<intptr_t>(wParam) < 0) {
                cursor.clearSelection();
            } else {
                const Selection s = Clamp(wParam, lParam, static_cast<int>(box_->toPlainText().size()));
                cursor.setPosition(s.start);
                // Keeping the anchor at the start leaves the caret at the end of the selection.
                cursor.setPosition(s.end, QTextCursor::KeepAnchor);
            }
            // textCursor() hands out a copy, so a change shows only once it is set back.
            box_->setTextCursor(cursor);
            return true;
        }
        case EM_GETSEL:
            result = MakeLParam(static_cast<uint32_t>(cursor.selectionStart()), static_cast<uint32_t>(cursor.selectionEnd()));
            return true;
        case EM_SCROLLCARET:
            box_->ensureCursorVisible();
            return true;
        case EM_SETCUEBANNER:
            box_->setPlaceholderText(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
            result = 1;
            return true;
        default: return false;
        }
    }

private:
    EditBox* box_;
};

}  // namespace

// The host is the window the line answers for, and the parent is the widget it sits in. They are
// the same for a standalone edit and differ inside a combo box.
EditLine::EditLine(HostWidget* host, QWidget* parent, bool offersInput)
    : QLineEdit(parent), host_(host), offersInput_(offersInput) {
    setFrame(false);
}

void EditLine::SetCue(const QString& cue, bool whileFocused) {
    cue_ = cue;
    cueWhileFocused_ = whileFocused;
    ShowCue();
}

// Qt draws the placeholder only while the line is empty, so hiding the cue during focus means
// taking the text away and putting it back later. It must therefore run again after each focus
// change.
void EditLine::ShowCue() { setPlaceholderText(hasFocus() && !cueWhileFocused_ ? QString() : cue_); }

void EditLine::FollowGeometry() {
    // A combo box's field: its window keeps the field's place, so the target paints to size.
    if (host_ && host_->parentWidget() && host_ != parentWidget())
        host_->setGeometry(QRect(mapTo(host_->parentWidget(), QPoint(0, 0)), size()));
}

bool EditLine::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (offersInput_ && OfferToTarget(host_, event)) return true;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Answering true also keeps Qt from moving the focus to the next widget.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;  // typed into no line
        break;
    }
    case QEvent::KeyRelease:
        // The answer is not used: QLineEdit gets the release even when the target took it.
        if (offersInput_) OfferToTarget(host_, event);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Qt goes first here, unlike for keys, so the target hears of the change when the line has
        // already dealt with it. Returning at once keeps the event from reaching QLineEdit a
        // second time below.
        const bool done = QLineEdit::event(event);
        ShowCue();
        if (offersInput_) OfferToTarget(host_, event);
        return done;
    }
    case QEvent::Resize:
    case QEvent::Move: FollowGeometry(); break;
    default: break;
    }
    return QLineEdit::event(event);
}

void EditLine::paintEvent(QPaintEvent* event) {
    ApplyParentColors(host_, this);
    if (OfferPaint(host_, this)) {
        if (hasFocus()) {  // the target paints the field; the caret stays the control's
            QPainter painter(this);
            const QRect caret = cursorRect();
            // Qt's caret is drawn by the paint handler that is skipped here, so a line one pixel
            // wide stands in for it at the middle of the caret's rectangle.
            painter.fillRect(caret.center().x(), caret.top(), 1, caret.height(), palette().color(QPalette::Text));
        }
        return;
    }
    QLineEdit::paintEvent(event);
}

// ES_MULTILINE is decided first, so alignment, masking and the digits rule apply to single lines
// only. The host is the Qt parent of either widget and deletes it; the returned control only
// points to it.
std::unique_ptr<ClassControl> MakeEditControl(HostWidget& host, uint32_t style) {
    if (style & ES_MULTILINE) return std::make_unique<BoxControl>(new EditBox(&host, style));
    auto* line = new EditLine(&host, &host, true);
    line->setAlignment(AlignmentOf(style));
    if (style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
    if (style & ES_NUMBER) line->setValidator(new DigitsValidator(line));
    return std::make_unique<LineControl>(line);
}

std::unique_ptr<ClassControl> MakeFieldControl(EditLine* line) { return std::make_unique<LineControl>(line); }

}  // namespace platform::ui::detail
