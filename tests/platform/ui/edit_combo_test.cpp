// The "Edit" and "ComboBox" classes of the window layer: keys offered to the target first,
// focus messages, colours asked of the parent, and the combo box's entries and messages.
#include <QApplication>
#include <QAbstractItemView>
#include <QBrush>
#include <QComboBox>
#include <QKeyEvent>

#include "platform/ui/control_messages.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::RecordingTarget;

namespace {

// The pointer travels as a plain number, so the text must live until the message has been handled.
// The tests pass literals, which live as long as the program.
LParam Text(const char* text) { return reinterpret_cast<LParam>(text); }

// Sends a press without a release to whichever widget holds Qt's focus, so a test calls Focus
// first. sendEvent returns after the event is handled, which lets the next line check the outcome.
// A failed assertion here leaves Key only, and the test goes on.
void Key(int key, const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(focused, &press);
}

// A parent at (0, 0) with one child of the class under test.
class EditComboTest : public kvtest::GuiTest {
protected:
    // The parent is made first because the child's parameters name its handle. The child gets
    // control id 9, the number that later comes back in the low word of WM_COMMAND.
    void Make(WindowClass windowClass, uint32_t style, Rect bounds = {10, 10, 150, 24}) {
        OnGui([&] {
            parent_ = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 300, 200}, "", 0, &parentTarget_});
            WindowParams child{parent_, WS_CHILD | WS_VISIBLE | style, bounds, "", 9, &childTarget_};
            child.windowClass = windowClass;
            child_ = CreateWindow(child);
            // Inside a lambda this leaves the lambda only, so the rest of the test still runs
            // after a failure.
            ASSERT_NE(child_, kNoWindow);
        });
    }
    // The top-level window is made active before the focus is set, because Qt reports a focus
    // widget only inside the active window and Key depends on that widget.
    void Focus(WindowHandle window) {
        QWidget* top = detail::FindHost(parent_);
        top->activateWindow();
        QApplication::setActiveWindow(top);
        SetFocus(window);
    }
    // The windows hold plain pointers to the two targets. Those are members of the fixture, so
    // they still exist while the windows go away here.
    void TearDown() override {
        OnGui([&] { DestroyWindow(parent_); });
    }
    // The message writes into a std::string whose address goes in lParam, not into a character
    // buffer, so no length has to be asked for first.
    std::string Entry(int index) {
        std::string text;
        SendMessage(child_, CB_GETLBTEXT, static_cast<WParam>(index), reinterpret_cast<LParam>(&text));
        return text;
    }

    RecordingTarget parentTarget_, childTarget_;
    WindowHandle parent_ = kNoWindow, child_ = kNoWindow;
};

TEST_F(EditComboTest, TheTargetSeesKeysFirstAndWhatItSwallowsIsNeverTyped) {
    // Returning true swallows the message. The 'x' is stopped as a character and Left as a key.
    // With Left swallowed the caret stays behind "ab" and the later 'c' gives "abc"; a caret that
    // had moved would give "acb".
    childTarget_.hook = [](uint32_t m, WParam w, LParam) {
        return (m == WM_CHAR && w == 'x') || (m == WM_KEYDOWN && w == VK_LEFT);
    };
    Make(WindowClass::kEdit, ES_AUTOHSCROLL);
    OnGui([&] {
        Focus(child_);
        EXPECT_EQ(GetFocus(), child_);
        // The key code is counted from the letter: 'x' - 'a' is 23, and Qt::Key_A + 23 is
        // Qt::Key_X.
        for (const char* c : {"a", "x", "b"}) Key(Qt::Key_A + (c[0] - 'a'), c);
        Key(Qt::Key_Left, "");
        Key(Qt::Key_Tab, "\t");  // a single line types no Tab and keeps the focus
        Key(Qt::Key_C, "c");
        EXPECT_EQ(GetWindowText(child_), "abc");
        EXPECT_EQ(GetFocus(), child_);
    });
    // Five characters are recorded: a, x, b, Tab and c. The swallowed 'x' counts because the
    // target still saw it, and Left adds none because it carries no text.
    const auto chars = childTarget_.Only(WM_CHAR);
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[3].wParam, '\t');
    EXPECT_EQ(childTarget_.Only(WM_SETFOCUS).size(), 1u);
}

TEST_F(EditComboTest, RemovingTheFocusDeliversKillFocusBeforeReturning) {
    Make(WindowClass::kEdit, ES_AUTOHSCROLL);
    OnGui([&] {
        Focus(child_);
        // Drops what creating and focusing the window recorded, so that the check below sees only
        // what SetFocus(kNoWindow) causes.
        childTarget_.Clear();
        SetFocus(kNoWindow);
        // Read within the same call on the GUI thread, before control returns to its event loop. A
        // message that was merely queued would not be here yet.
        const auto lost = childTarget_.Only(WM_KILLFOCUS);
        ASSERT_EQ(lost.size(), 1u);
        // wParam names the window that gains the focus, here none.
        EXPECT_EQ(lost[0].wParam, kNoWindow);
        EXPECT_EQ(GetFocus(), kNoWindow);
    });
}

TEST_F(EditComboTest, EditColoursComeFromTheParentsAnswer) {
    // Static because its address is handed out as a message result, and because the local struct
    // below may not use an automatic variable of this function.
    static const QBrush kFill(QColor(0x20, 0x40, 0x60));
    // Hooks go in before the windows exist: a shown field asks for its colours at every paint.
    parentTarget_.hook = [this](uint32_t m, WParam w, LParam l) {
        // Other messages are left unhandled, so the parent behaves as usual for them.
        if (m != WM_CTLCOLOREDIT) return false;
        EXPECT_EQ(static_cast<WindowHandle>(l), child_);
        // wParam holds the address of the colours, and the hook changes them in place. Red sits in
        // the lowest byte of the number.
        reinterpret_cast<ControlColors*>(w)->text = 0x0000FF;  // red
        return true;
    };
    Make(WindowClass::kEdit, ES_AUTOHSCROLL | ES_PASSWORD);
    // The hook answers "handled" with a zero result: no brush, the system's colours stay.
    QImage plain;
    // grab() paints the field at once, which makes it ask the parent for its colours before the
    // image is returned.
    OnGui([&] {
        SetWindowText(child_, "pw");
        EXPECT_EQ(GetWindowText(child_), "pw");  // masked on screen only
        plain = detail::FindHost(child_)->grab().toImage();
    });
    // The mask drops the alpha byte. The fill's parts 0x20, 0x40 and 0x60 read together as
    // 0x204060, which must not show up without a brush.
    EXPECT_NE(plain.pixel(2, 2) & 0xFFFFFF, 0x204060u);

    // A target answering the brush: the field is filled with it.
    struct Answering : IMessageTarget {
        // A full target is needed because the recorder's hook can only say handled or not, while
        // the brush has to travel back through `result`.
        bool OnWindowMessage(WindowHandle, uint32_t m, WParam w, LParam, LResult& result) override {
            if (m != WM_CTLCOLOREDIT) return false;
            reinterpret_cast<ControlColors*>(w)->text = 0x0000FF;
            result = reinterpret_cast<LResult>(&kFill);
            return true;
        }
    } answering;
    QImage coloured;
    OnGui([&] {
        // The target is swapped, used and put back in one call on the GUI thread. No other paint
        // can come in between, and no window still points at the local `answering` afterwards.
        SetWindowTarget(parent_, &answering);
        coloured = detail::FindHost(child_)->grab().toImage();
        SetWindowTarget(parent_, &parentTarget_);
    });
    EXPECT_EQ(coloured.pixel(2, 2) & 0xFFFFFF, 0x204060u);
}

TEST_F(EditComboTest, MultiLineEditTypesEnterAndTab) {
    Make(WindowClass::kEdit, ES_MULTILINE | ES_AUTOVSCROLL, {10, 10, 150, 80});
    OnGui([&] {
        Focus(child_);
        Key(Qt::Key_A, "a");
        Key(Qt::Key_Return, "\r");
        Key(Qt::Key_Tab, "\t");
        Key(Qt::Key_B, "b");
        // Enter arrives as "\r" but is stored as "\n". The text is therefore four characters long:
        // a, line feed, Tab, b.
        EXPECT_EQ(GetWindowText(child_), "a\n\tb");
        // The range 0 to -1 selects everything, so the answer packs start 0 in the low word and
        // end 4 in the high word.
        SendMessage(child_, EM_SETSEL, 0, -1);
        EXPECT_EQ(SendMessage(child_, EM_GETSEL, 0, 0), MakeLParam(0, 4));
    });
}

TEST_F(EditComboTest, EntriesAreAddedSortedChosenOnlyWhenAskedAndKeepCopiesOfTheirValues) {
    Make(WindowClass::kComboBox, CBS_DROPDOWN | CBS_SORT, {10, 10, 150, 240});
    OnGui([&] {
        // Text is put in before any entry exists, to show that adding entries neither selects one
        // nor overwrites what was typed.
        SetWindowText(child_, "typed");
        for (const char* text : {"delta", "Bravo", "alpha", "charlie"}) SendMessage(child_, CB_ADDSTRING, 0, Text(text));
        EXPECT_EQ(SendMessage(child_, CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(GetWindowText(child_), "typed");
        // The order ignores case: alpha, Bravo, charlie, delta. A comparison by character codes
        // would put the capital B first.
        EXPECT_EQ(Entry(0), "alpha");
        EXPECT_EQ(Entry(1), "Bravo");
        EXPECT_EQ(Entry(3), "delta");

        std::string value = "two";
        // The value is a std::string passed by address, and the combo box keeps a copy. Changing
        // the local string afterwards must not show in the entry.
        SendMessage(child_, CB_SETITEMDATA, 1, reinterpret_cast<LParam>(&value));
        value = "changed";
        EXPECT_EQ(*reinterpret_cast<const std::string*>(SendMessage(child_, CB_GETITEMDATA, 1, 0)), "two");
        // An entry that never got a value answers 0, so a caller has to test the result before
        // following it as a pointer.
        EXPECT_EQ(SendMessage(child_, CB_GETITEMDATA, 0, 0), 0);
        // Removing "alpha" moves "Bravo" from index 1 to 0, and its value has to move along with
        // it.
        SendMessage(child_, CB_DELETESTRING, 0, 0);
        EXPECT_EQ(*reinterpret_cast<const std::string*>(SendMessage(child_, CB_GETITEMDATA, 0, 0)), "two");
        EXPECT_EQ(SendMessage(child_, CB_GETITEMDATA, 7, 0), CB_ERR);

        // Bravo, charlie and delta are left, so index 1 is "charlie". Success returns the new
        // index.
        EXPECT_EQ(SendMessage(child_, CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(GetWindowText(child_), "charlie");
        // An index past the end fails, yet it still has an effect: the selection is cleared and
        // the text emptied.
        EXPECT_EQ(SendMessage(child_, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendMessage(child_, CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(GetWindowText(child_), "");
        // Starting at -1 searches from the first entry. "DEL" matches the beginning of "delta"
        // without regard to case, and its index 2 is returned.
        EXPECT_EQ(SendMessage(child_, CB_SELECTSTRING, static_cast<WParam>(-1), Text("DEL")), 2);
        EXPECT_EQ(GetWindowText(child_), "delta");
        SendMessage(child_, CB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessage(child_, CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessage(child_, CB_FINDSTRING, static_cast<WParam>(-1), Text("a")), CB_ERR);
    });
    EXPECT_TRUE(parentTarget_.Only(WM_COMMAND).empty()) << "changes made by messages are not reported";
}

TEST_F(EditComboTest, TheWindowKeepsItsFieldHeightAndTheRestOpensTheList) {
    Make(WindowClass::kComboBox, CBS_DROPDOWNLIST, {10, 10, 150, 240});
    OnGui([&] {
        const auto info = GetComboBoxInfo(child_);
        ASSERT_TRUE(info.has_value());
        // A drop-down list has no field to type in, hence no edit window.
        EXPECT_EQ(info->edit, kNoWindow);
        // The 240 asked for is not the height of the closed window. That is the item's height plus
        // the same margin, item.y, above and below.
        EXPECT_EQ(GetWindowBounds(child_)->height, info->item.height + 2 * info->item.y);
        // Index -1 addresses the field itself instead of an entry of the list.
        SendMessage(child_, CB_SETITEMHEIGHT, static_cast<WParam>(-1), 24);
        EXPECT_EQ(GetWindowBounds(child_)->height, 24 + 2 * info->item.y);
        EXPECT_EQ(SendMessage(child_, CB_GETITEMHEIGHT, static_cast<WParam>(-1), 0), 24);
        SendMessage(child_, CB_SETDROPPEDWIDTH, 220, 0);
        EXPECT_EQ(SendMessage(child_, CB_GETDROPPEDWIDTH, 0, 0), 220);
        // Enough entries to overflow the space, so the list's height is set by its limit and not
        // by its contents.
        for (int i = 0; i < 40; ++i) SendMessage(child_, CB_ADDSTRING, 0, Text("entry"));
        SendMessage(child_, CB_SHOWDROPDOWN, 1, 0);
        EXPECT_EQ(SendMessage(child_, CB_GETDROPPEDSTATE, 0, 0), 1);
        // The view sits inside a popup of its own, so window() is needed to measure the whole
        // opened list.
        const QWidget* list = detail::FindHost(child_)->findChild<QComboBox*>()->view()->window();
        EXPECT_GE(list->width(), 220);
        // The rest of the asked height, give or take the list's frame and one row.
        const int listHeight = 240 - GetWindowBounds(child_)->height;
        // With a margin of 3, for example, the closed window is 24 + 6 = 30 high, which leaves 210
        // for the list. Heights from 105 to 218 would then pass.
        EXPECT_LE(list->height(), listHeight + 8);
        EXPECT_GE(list->height(), listHeight / 2);
        SendMessage(child_, CB_SHOWDROPDOWN, 0, 0);
        EXPECT_EQ(SendMessage(child_, CB_GETDROPPEDSTATE, 0, 0), 0);
        EXPECT_FALSE(GetComboBoxInfo(parent_).has_value());
    });
}

TEST_F(EditComboTest, TheEditFieldIsAWindowOfItsOwnWhoseColoursTheComboOrItsParentGive) {
    WindowHandle field = kNoWindow;
    RecordingTarget fieldTarget;
    fieldTarget.hook = [](uint32_t m, WParam w, LParam) { return m == WM_CHAR && w == 'q'; };
    // Counted on the GUI thread only; the hook is in place before the field first paints and
    // is removed there while `asked` still exists (the focused field's caret keeps asking).
    int asked = 0;
    int askedByTheField = 0;
    // Counts every colour question and, separately, those whose lParam names the inner field.
    // Returning false leaves the colours as they are.
    parentTarget_.hook = [&](uint32_t m, WParam, LParam l) {
        if (m == WM_CTLCOLOREDIT) {
            ++asked;
            const auto combo = GetComboBoxInfo(child_);
            if (combo && static_cast<WindowHandle>(l) == combo->edit) ++askedByTheField;
        }
        return false;
    };
    Make(WindowClass::kComboBox, CBS_DROPDOWN, {10, 10, 150, 240});
    int askedSeen = 0, askedByTheFieldSeen = 0;
    OnGui([&] {
        field = GetComboBoxInfo(child_)->edit;
        ASSERT_NE(field, kNoWindow);
        EXPECT_EQ(GetParent(field), child_);
        EXPECT_EQ(GetWindowId(field), kComboEditId);
        SetWindowTarget(field, &fieldTarget);
        SetFocus(kNoWindow);  // the shown window may have given it the focus already
        // The focus is given to the combo box, which passes it on to its field.
        Focus(child_);
        EXPECT_EQ(GetFocus(), field);
        Key(Qt::Key_Q, "q");
        Key(Qt::Key_W, "w");
        // 'q' was swallowed by the field's target, so only 'w' is typed. The combo box and its
        // field report the same text.
        EXPECT_EQ(GetWindowText(child_), "w");
        EXPECT_EQ(GetWindowText(field), "w");
        EXPECT_EQ(SendMessage(field, EM_SETCUEBANNER, 1, Text("hint")), 1);
        // Forces a paint, so that at least one colour question is asked before the counters are
        // copied.
        detail::FindHost(child_)->grab();
        SetWindowTarget(field, nullptr);  // the recorder goes before the windows
        parentTarget_.hook = nullptr;
        askedSeen = asked;
        askedByTheFieldSeen = askedByTheField;
    });
    EXPECT_GT(askedSeen, 0) << "the field's question reaches the combo's parent";
    EXPECT_EQ(askedByTheFieldSeen, askedSeen) << "the field asks in its own name";
    EXPECT_EQ(fieldTarget.Only(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(fieldTarget.Only(WM_SETFOCUS).size(), 1u);
    // Both 'q' and 'w' are recorded, since the target sees a character before deciding to swallow
    // it.
    EXPECT_EQ(fieldTarget.Only(WM_CHAR).size(), 2u);
    const auto commands = parentTarget_.Only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);  // the typed "w"
    // The low word is the combo box's id 9 and the high word the notification. lParam names the
    // combo box, not the inner field.
    EXPECT_EQ(commands[0].wParam, MakeWParam(9, CBN_EDITCHANGE));
    EXPECT_EQ(static_cast<WindowHandle>(commands[0].lParam), child_);
}

}  // namespace
