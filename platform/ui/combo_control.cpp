/*
 * Runs a QComboBox as a window of the message system: messages the target leaves alone reach
 * ComboControl::DefaultMessage, which works on the ComboWidget, and the user's changes go back to
 * the parent as WM_COMMAND. An editable box gets a second host window for its edit field, created
 * in the ComboControl constructor and tied to the EditLine by SetFieldHost; keys and focus are
 * then offered to that window's target. The entries live in the QComboBox and their item data in
 * values_, which must keep the same length and order, so code that adds or removes entries has to
 * change both.
 */
#include "platform/ui/combo_control.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/edit_control.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"

namespace platform::ui::detail {

namespace {

// Frame around the selection field, as the classic combo box reports it.
constexpr int kFieldInset = 3;
// In pixels; holds until VisibleHeight is asked for more than the field's height.
constexpr int kDefaultListHeight = 200;

// Qt makes the combo box the focus proxy of its line edit, so keys and focus changes arrive here
// even while the user types in the field. That is why event() offers them on behalf of the field's
// window.
class ComboWidget final : public QComboBox, public HostedPart {
public:
    ComboWidget(HostWidget& host, bool editable) : QComboBox(&host), host_(&host) {
        setEditable(editable);
        // Typed text must not become an entry by itself: it would have no place in values_.
        setInsertPolicy(NoInsert);
        if (editable) {
            // The last argument keeps the line from offering input, since event() below has
            // already offered it; otherwise the target would get each typed key twice.
            auto* line = new EditLine(&host, this, false);
            setLineEdit(line);
            // Has to follow setLineEdit, which gives the field a completer of Qt's own.
            setCompleter(nullptr);
            field_ = line;
        }
    }

    // The window that has the focus while the combo box has it: its edit field, if any.
    HostWidget* OwnHost() const override { return fieldHost_ ? fieldHost_.data() : host_.data(); }
    // For an editable box only: field_ is null in a list-only one.
    void SetFieldHost(HostWidget* fieldHost) {
        fieldHost_ = fieldHost;
        field_->SetHost(fieldHost);
    }
    EditLine* Field() const { return field_; }
    HostWidget* FieldHost() const { return fieldHost_; }

    int DroppedWidth() const { return droppedWidth_; }
    void SetDroppedWidth(int width) { droppedWidth_ = width; }
    void SetListHeight(int height) { listHeight_ = height; }

    // Qt limits the list by rows, so the height is turned into a count: 200 pixels with rows of 17
    // show 11 entries. An empty list has no row height to offer, so row is raised to 1, which also
    // keeps the division valid.
    void showPopup() override {
        const int row = std::max(1, view()->sizeHintForRow(0));
        setMaxVisibleItems(std::max(1, listHeight_ / row));
        QComboBox::showPopup();
        // Styles that open the list like a menu ignore the visible-item count: the height is
        // cut here, and the list scrolls.
        QWidget* popup = view()->window();
        popup->resize(std::max(popup->width(), droppedWidth_), std::min(popup->height(), std::max(row, listHeight_)));
        // Comes last because the placing works from the popup's final width and height.
        PlaceBesideField(*popup);
    }

protected:
    bool event(QEvent* event) override {
        if (OfferToTarget(OwnHost(), event)) return true;
        // Answering true for Tab also keeps Qt from moving the focus to the next widget.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The classic field types no Tab, and Enter or Esc change nothing while closed.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
        }
        return QComboBox::event(event);
    }
    void paintEvent(QPaintEvent* event) override {
        // An editable box leaves this to its EditLine, which asks for its own colours when it
        // paints.
        if (!isEditable()) ApplyParentColors(host_, this);
        if (!OfferPaint(host_, this)) QComboBox::paintEvent(event);
    }

private:
    // The list opens right under its field, or above it where the screen has more room there,
    // inside the screen that shows the field. Qt keeps the list to the screen of the field's
    // window, which for a window across two monitors may be the other one, far from the field.
    void PlaceBesideField(QWidget& popup) const {
        const QRect field(mapToGlobal(QPoint(0, 0)), size());
        const QScreen* screen = QGuiApplication::screenAt(field.center());
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        QRect list(field.left(), field.bottom() + 1, popup.width(), std::min(popup.height(), area.height()));
        // QRect::bottom() is the last row inside the rectangle, hence the steps of 1. On a screen
        // area of rows 0 to 1079, a field on rows 1000 to 1023 has 56 rows below and 1000 above,
        // so a list 200 high goes above it, on rows 800 to 999.
        const int roomBelow = area.bottom() - field.bottom();
        const int roomAbove = field.top() - area.top();
        if (list.height() > roomBelow && roomAbove > roomBelow) list.moveBottom(field.top() - 1);
        // std::clamp needs an upper bound no smaller than the lower one. For a list wider than the
        // area the inner max keeps that true and pins the list to the left edge; the next line
        // does the same for the top.
        list.moveLeft(std::clamp(list.left(), area.left(), std::max(area.left(), area.right() + 1 - list.width())));
        list.moveTop(std::clamp(list.top(), area.top(), std::max(area.top(), area.bottom() + 1 - list.height())));
        popup.setGeometry(list);
    }

    // Both pointers turn null when Qt deletes the window, so a late event finds no host instead of
    // a dead one.
    QPointer<HostWidget> host_;
    QPointer<HostWidget> fieldHost_;
    EditLine* field_ = nullptr;
    int droppedWidth_ = 0;  // the opened list's least width
    int listHeight_ = kDefaultListHeight;
};

class ComboControl final : public ClassControl {
public:
    // CBS_DROPDOWN (2) is one of the bits of CBS_DROPDOWNLIST (3), so the style is masked with 3
    // and compared with 2: a style of 2 is editable and 3 is not.
    ComboControl(HostWidget& host, const WindowParams& params)
        : host_(host), id_(params.id), sorted_((params.style & CBS_SORT) != 0),
          combo_(new ComboWidget(host, (params.style & CBS_DROPDOWNLIST) == CBS_DROPDOWN)) {
        fieldHeight_ = combo_->fontMetrics().height() + 2;
        // Both activated and textEdited fire for the user's actions only, so CB_SETCURSEL or
        // SetText from code sends no notification.
        selected_ = QObject::connect(combo_, qOverload<int>(&QComboBox::activated), [this](int) { Notify(CBN_SELCHANGE); });
        if (EditLine* line = combo_->Field()) {
            edited_ = QObject::connect(line, &QLineEdit::textEdited, [this] { Notify(CBN_EDITCHANGE); });
            WindowParams field;
            field.parent = host.Handle();
            field.style = WS_CHILD | ES_AUTOHSCROLL;
            field.id = kComboEditId;
            // The field's window is a child of the combo box's, which is why its WM_CTLCOLOREDIT
            // arrives at the combo box first. If no host is found for it, the line goes on
            // answering for the combo box's own window.
            const WindowHandle handle = CreateWindow(field);
            if (HostWidget* fieldHost = FindHost(handle)) {
                fieldHost->AdoptControl(MakeFieldControl(line));
                combo_->SetFieldHost(fieldHost);
            }
        }
    }

    // The widgets outlive this control by a moment (Qt deletes them with the window).
    ~ComboControl() override {
        // The connected lambdas hold this, so a signal after the destructor would call into a
        // freed control.
        QObject::disconnect(selected_);
        QObject::disconnect(edited_);
    }

    QWidget* Body() const override { return combo_; }

    std::string Text() const override { return combo_->currentText().toStdString(); }

    // A list-only box can show nothing but its entries: the text chooses the first entry equal to
    // it apart from case, and a text without a match leaves the choice as it was.
    void SetText(const std::string& text) override {
        const QString shown = QString::fromStdString(text);
        if (combo_->isEditable()) {
            combo_->setEditText(shown);
            return;
        }
        const int index = Find(-1, shown, true);
        if (index >= 0) combo_->setCurrentIndex(index);
    }

    // With a fieldHeight_ of 18 the visible height is 24, so a request for 240 leaves 216 for the
    // list. A request no taller than the field keeps the earlier list height.
    int VisibleHeight(int requested) override {
        const int visible = FieldTotal();
        if (requested > visible) combo_->SetListHeight(requested - visible);
        return visible;
    }

    std::optional<ComboBoxInfo> ComboInfo() const override {
        QStyleOptionComboBox option;
        option.initFrom(combo_);
        option.editable = combo_->isEditable();
        // The style decides where the arrow sits, and the item takes the space to its left: an
        // arrow at x 180 gives an item 177 wide starting at x 3.
        const QRect arrow =
            combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo_);
        ComboBoxInfo info;
        info.button = {arrow.x(), kFieldInset, arrow.width(), fieldHeight_};
        info.item = {kFieldInset, kFieldInset, std::max(0, arrow.x() - kFieldInset), fieldHeight_};
        info.edit = combo_->FieldHost() ? combo_->FieldHost()->Handle() : kNoWindow;
        return info;
    }

    bool DefaultMessage(uint32_t message, WParam wParam, LParam lParam, LResult& result) override {
        // The cast through intptr_t brings back a -1 that was sent as a WParam.
        const int index = static_cast<int>(static_cast<intptr_t>(wParam));
        // Called only by messages that carry a text; in the others lParam is a number or a
        // different pointer and must not be read as characters.
        const auto text = [lParam] { return QString::fromUtf8(reinterpret_cast<const char*>(lParam)); };
        const bool valid = index >= 0 && index < combo_->count();
        result = 0;
        switch (message) {
        case WM_SETFONT:
            if (const auto* font = reinterpret_cast<const QFont*>(wParam)) {
                font_ = *font;
                combo_->setFont(*font);
                fieldHeight_ = QFontMetrics(*font).height() + 2;
                // The field's height follows the font, and the host must follow the field: a font
                // 20 high gives 22, plus 3 above and below, so 28.
                host_.resize(host_.width(), FieldTotal());
                // The edit field takes the combo box's font.
                if (HostWidget* field = combo_->FieldHost()) field->DeliverWithDefault(message, wParam, lParam);
            }
            return true;
        case WM_GETFONT: result = font_ ? reinterpret_cast<LResult>(&*font_) : 0; return true;
        case WM_CTLCOLOREDIT:
            // The edit field asks its combo box; what the combo box leaves open, its parent answers.
            result = SendMessage(HandleOf(host_.parentWidget()), message, wParam, lParam);
            return true;
        case CB_ADDSTRING: result = Insert(sorted_ ? SortedPlace(text()) : combo_->count(), text()); return true;
        // An index outside 0 to the count appends. The place is taken as given even with CBS_SORT.
        case CB_INSERTSTRING: result = Insert(index < 0 || index > combo_->count() ? combo_->count() : index, text()); return true;
        case CB_DELETESTRING:
            if (!valid) return Refuse(result);
            combo_->removeItem(index);
            values_.erase(values_.begin() + index);
            result = combo_->count();
            return true;
        case CB_RESETCONTENT:
            combo_->clear();
            values_.clear();
            return true;
        case CB_GETCOUNT: result = combo_->count(); return true;
        case CB_GETCURSEL: result = combo_->currentIndex(); return true;
        case CB_SETCURSEL:
            // Clearing the choice with -1 also answers CB_ERR, so the answer does not tell it
            // apart from a bad index.
            combo_->setCurrentIndex(valid ? index : -1);
            result = valid ? index : CB_ERR;
            return true;
        case CB_GETLBTEXT:
            if (!valid || !lParam) return Refuse(result);
            *reinterpret_cast<std::string*>(lParam) = combo_->itemText(index).toStdString();
            result = combo_->itemText(index).size();
            return true;
        case CB_FINDSTRING: result = Find(index, text(), false); return true;
        case CB_FINDSTRINGEXACT: result = Find(index, text(), true); return true;
        case CB_SELECTSTRING:
            result = Find(index, text(), false);
            // Without a match the current choice stays.
            if (result != CB_ERR) combo_->setCurrentIndex(static_cast<int>(result));
            return true;
        case CB_SETITEMDATA:
            if (!valid) return Refuse(result);
            // Replaces the entry's copy, so an address handed out earlier by CB_GETITEMDATA is no
            // longer valid. An lParam of 0 removes the copy.
            values_[index] = lParam ? std::make_unique<std::string>(*reinterpret_cast<const std::string*>(lParam)) : nullptr;
            return true;
        case CB_GETITEMDATA:
            if (!valid) return Refuse(result);
            result = reinterpret_cast<LResult>(values_[index].get());
            return true;
        case CB_SETITEMHEIGHT:
            // Only the selection field's height can be set; a height for a list entry is refused.
            if (index != -1 || lParam <= 0) return Refuse(result);
            fieldHeight_ = static_cast<int>(lParam);
            host_.resize(host_.width(), FieldTotal());
            host_.NoteSize();
            return true;
        case CB_GETITEMHEIGHT: result = index == -1 ? fieldHeight_ : combo_->view()->sizeHintForRow(0); return true;
        case CB_SETDROPPEDWIDTH:
            combo_->SetDroppedWidth(index);
            result = index;
            return true;
        case CB_GETDROPPEDWIDTH: result = std::max(combo_->DroppedWidth(), host_.width()); return true;
        case CB_SHOWDROPDOWN:
            if (wParam)
                combo_->showPopup();
            else
                combo_->hidePopup();
            result = 1;
            return true;
        case CB_GETDROPPEDSTATE: result = combo_->view()->isVisible() ? 1 : 0; return true;
        case CB_SETCUEBANNER:
            if (EditLine* line = combo_->Field())
                line->SetCue(text(), true);
            else
                combo_->setPlaceholderText(text());
            result = 1;
            return true;
        default: return false;
        }
    }

private:
    // The answer to a message naming no entry.
    static bool Refuse(LResult& result) {
        result = CB_ERR;
        return true;
    }
    int FieldTotal() const { return fieldHeight_ + 2 * kFieldInset; }

    void Notify(uint32_t code) {
        SendMessage(HandleOf(host_.parentWidget()), WM_COMMAND, MakeWParam(id_, code), static_cast<LParam>(host_.Handle()));
    }

    // Inserting into an empty QComboBox chooses the entry; the classic list chooses nothing
    // by itself, so the previous state comes back.
    int Insert(int index, const QString& text) {
        // Both are read before the insertion changes them. If an empty editable box holds the
        // typed text "abc", Qt chooses entry 0 and shows it; going back to -1 empties the field,
        // so "abc" is put back. The index must lie between 0 and the count, which both callers see
        // to.
        const int selected = combo_->currentIndex();
        const QString shown = combo_->currentText();
        combo_->insertItem(index, text);
        values_.insert(values_.begin() + index, nullptr);
        if (selected < 0 && combo_->currentIndex() >= 0) {
            combo_->setCurrentIndex(-1);
            if (combo_->isEditable()) combo_->setEditText(shown);
        }
        return index;
    }

    // Steps past equal texts too, so entries that differ only in case keep their order of arrival:
    // "b" added to "A", "b", "c" goes to 2. This relies on the entries being sorted already, which
    // a CB_INSERTSTRING can upset.
    int SortedPlace(const QString& text) const {
        int place = 0;
        while (place < combo_->count() && combo_->itemText(place).compare(text, Qt::CaseInsensitive) <= 0) ++place;
        return place;
    }

    // After `start` (-1: from the first entry), wrapping around; without regard to case.
    int Find(int start, const QString& text, bool exact) const {
        const int count = combo_->count();
        if (start < -1 || start >= count) start = -1;
        for (int step = 0; step < count; ++step) {
            // With 4 entries and a start of 2 the order is 3, 0, 1, 2, so the start entry itself
            // is tried last. An empty list never gets here, so the remainder is not taken by 0.
            const int i = (start + 1 + step) % count;
            const QString item = combo_->itemText(i);
            if (exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive)) return i;
        }
        return static_cast<int>(CB_ERR);
    }

    HostWidget& host_;
    const uint32_t id_;
    const bool sorted_;
    ComboWidget* combo_;
    // Held by pointer so that each text keeps its address while inserting and erasing move the
    // vector's elements; null where no data was set.
    std::vector<std::unique_ptr<std::string>> values_;  // the entries' own copies
    std::optional<QFont> font_;
    int fieldHeight_ = 0;
    QMetaObject::Connection selected_;
    QMetaObject::Connection edited_;
};

}  // namespace

std::unique_ptr<ClassControl> MakeComboControl(HostWidget& host, const WindowParams& params) {
    return std::make_unique<ComboControl>(host, params);
}

}  // namespace platform::ui::detail

// An edit window has a control too, but it inherits the ClassControl answer, which is nothing.
std::optional<platform::ui::ComboBoxInfo> platform::ui::GetComboBoxInfo(WindowHandle combo) {
    detail::HostWidget* host = detail::FindHost(combo);
    if (!host || !host->Control()) return std::nullopt;
    return host->Control()->ComboInfo();
}
