// The edit controls, offscreen (keys and focus need no window manager there), at 100 and 150 %.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <stdexcept>

#include "platform/ui/beep.h"
#include "project/project.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/edit.h"
#include "view/edit_project_name.h"
#include "view/edit_scene_name.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// Drives the edit controls with real key events on the GUI thread and compares what comes out: the
// commands recorded by the rig, the window text, the beep count and painted pixels. EditTest
// supplies the rig and one edit. ProjectNameTest builds on it with handlers on the rig's core that
// hand out a project, and NoProjectNameTest runs the same set-up with a null project. Commands
// pile up in the rig, so a test that checks them clears them after the edit has gained the focus.
// Each suite runs once per tested scale.
constexpr uint32_t kCmdGetProject = 1;
constexpr uint32_t kCmdProjectChanged = 4;
constexpr uint16_t kNotify = 77;
// Compared exactly, so blended pixels at the edges of the letters do not count as grey.
constexpr uint32_t kPlaceholderGrey = 0x848484;

class EditTest : public ::testing::TestWithParam<int> {
protected:
    EditTest() : rig_(GetParam()) { edit_.SetNotifyValue(kNotify); }

    // The text is set before the window exists and Create shows it. Gaining the focus sends one
    // command of its own, which is checked and then cleared, so a test that follows sees only what
    // its own keys cause.
    void CreateAndFocus(const std::string& text = "") {
        edit_.SetText(text);
        OnGui([&] {
            ASSERT_TRUE(edit_.Create(rig_.Parent(), {10, 10, 200, 30}));
            kvtest::FocusWindow(edit_.Handle());
        });
        ASSERT_EQ(rig_.Commands().size(), 1u) << "the focus-gained notification";
        EXPECT_EQ(rig_.Commands()[0].notifyCode, static_cast<int>(ui::kEditFocusGained));
        rig_.ClearCommands();
    }
    // Gives the notification codes in the order they were sent and checks on the way that each
    // command carries the edit's notify value.
    std::vector<int> Events() const {
        std::vector<int> events;
        for (const auto& command : rig_.Commands()) {
            EXPECT_EQ(command.id, kNotify);
            events.push_back(command.notifyCode);
        }
        return events;
    }
    std::string Shown() const {
        std::string text;
        OnGui([&] { text = edit_.GetWindowTextString(); });
        return text;
    }

    // The order of these members matters: they are destroyed in reverse, so the closer runs first,
    // while the edit and the rig with its parent window still exist.
    kvtest::UiRig rig_;
    ui::CEdit edit_{0};
    kvtest::CloseOnGui editCloser_{edit_};
};

// The order differs by key: Enter gives the focus up before it reports itself, Esc reports itself
// first. Each case has an edit of its own, so no text or selection carries over.
TEST_P(EditTest, EnterNotifiesTheLostFocusFirstAndEscAfterwards) {
    struct Case {
        int key;
        const char* text;
        std::vector<int> events;
    };
    const Case cases[] = {
        {Qt::Key_Return, "\r", {ui::kEditFocusLost, ui::kEditEnter}},
        {Qt::Key_Escape, "\x1b", {ui::kEditEscape, ui::kEditFocusLost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text[0] == '\r' ? "Enter" : "Esc");
        ui::CEdit edit(0);
        kvtest::CloseOnGui editCloser(edit);
        edit.SetNotifyValue(kNotify);
        rig_.ClearCommands();
        OnGui([&] {
            ASSERT_TRUE(edit.Create(rig_.Parent(), {10, 10, 200, 30}));
            kvtest::FocusWindow(edit.Handle());
            kvtest::TypeText("abc");
            // Selects all three characters, so that the check for 0 below means something. In the
            // Win32 packing, with the start in the low word and the end in the high word, this
            // selection would read 3 * 65536 = 196608.
            pui::SendMessage(edit.Handle(), pui::EM_SETSEL, 0, -1);
            // Drops the focus-gained command, which would otherwise stand first in the compared
            // list.
            rig_.ClearCommands();
            kvtest::KeyClick(c.key, c.text);
            EXPECT_EQ(pui::GetFocus(), pui::kNoWindow);
            const pui::LResult sel = pui::SendMessage(edit.Handle(), pui::EM_GETSEL, 0, 0);
            EXPECT_EQ(sel, 0) << "selection collapsed to the start";
        });
        EXPECT_EQ(Events(), c.events);
        ASSERT_NE(edit.NotificationText(), nullptr);
        EXPECT_STREQ(edit.NotificationText(), "abc");
        // The control field carries the address of the notification text here, not a window
        // handle. The addresses are compared, so an equal copy elsewhere would fail.
        EXPECT_EQ(reinterpret_cast<const char*>(rig_.Commands().back().control), edit.NotificationText());
        OnGui([&] { EXPECT_EQ(edit.GetWindowTextString(), "abc"); });
    }
}

// With nothing typed both the command's control field and the notification text are null, not a
// pointer to an empty string. The second command is the one Enter sends after the lost focus.
TEST_P(EditTest, AnEmptyEditNotifiesWithoutText) {
    CreateAndFocus();
    OnGui([&] { kvtest::KeyClick(Qt::Key_Return, "\r"); });
    ASSERT_EQ(rig_.Commands().size(), 2u);
    EXPECT_EQ(rig_.Commands()[1].control, pui::kNoWindow);
    EXPECT_EQ(edit_.NotificationText(), nullptr);
}

TEST_P(EditTest, DigitsOnlyRefusesOtherCharactersTypedOrPastedWithABeep) {
    edit_.SetDigitsOnly(true);
    CreateAndFocus("12");
    const uint32_t before = pui::BeepCount();
    OnGui([&] {
        // Puts the caret behind "12"; typed at the start, the digits would land in front of it.
        kvtest::KeyClick(Qt::Key_End);
        // The "a" is refused with the one beep and the 7 makes "127". Backspace takes the 7 away
        // again and the 9 gives "129".
        kvtest::TypeText("a7");
        kvtest::KeyClick(Qt::Key_Backspace, "\b");  // control characters pass
        kvtest::TypeText("9");
    });
    EXPECT_EQ(Shown(), "129");
    EXPECT_EQ(pui::BeepCount(), before + 1);

    // One wrong character refuses the whole paste: "4x5" is not thinned out to "45", and it beeps
    // once, not once per character.
    OnGui([&] {
        QApplication::clipboard()->setText("4x5");
        kvtest::KeyClick(Qt::Key_V, "\x16", true);
    });
    EXPECT_EQ(Shown(), "129");
    EXPECT_EQ(pui::BeepCount(), before + 2);
    OnGui([&] {
        QApplication::clipboard()->setText("45");
        kvtest::KeyClick(Qt::Key_V, "\x16", true);
    });
    EXPECT_EQ(Shown(), "12945");
    int value = 0;
    OnGui([&] { edit_.GetInt(value); });
    EXPECT_EQ(value, 12945);
}

TEST_P(EditTest, AHugePasteNeitherHangsNorCrashes) {
    struct Case {
        bool digitsOnly;
        QString pasted;
        char shown;  // 0: refused
    };
    const Case cases[] = {{false, QString(100000, QChar('x')), 'x'},
                          {true, QString(100000, QChar('7')), '7'},
                          {true, "a" + QString(100000, QChar('7')), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ui::CEdit edit(0);
        kvtest::CloseOnGui editCloser(edit);
        edit.SetDigitsOnly(c.digitsOnly);
        OnGui([&] {
            ASSERT_TRUE(edit.Create(rig_.Parent(), {10, 10, 200, 30}));
            kvtest::FocusWindow(edit.Handle());
            QApplication::clipboard()->setText(c.pasted);
            kvtest::KeyClick(Qt::Key_V, "\x16", true);
        });
        std::string shown;
        OnGui([&] { shown = edit.GetWindowTextString(); });
        // A single letter in front of 100000 digits is enough to leave the field empty.
        if (!c.shown) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        // The bounds are loose on purpose of the check: a result from 30001 to 100000 characters
        // passes, so the exact limit is not fixed here.
        EXPECT_GT(shown.size(), 30000u);  // cut at the field's limit
        EXPECT_LE(shown.size(), 100000u);
        EXPECT_EQ(shown.find_first_not_of(c.shown), std::string::npos);
    }
}

// The five beeps match "a", "b", Backspace, Delete and the paste, one each. Home only moves the
// caret and adds none.
TEST_P(EditTest, ReadOnlyBeepsOnEveryCharacterAndOnDeleteAndNothingChanges) {
    edit_.SetReadOnly(true);
    CreateAndFocus("fixed");
    const uint32_t before = pui::BeepCount();
    OnGui([&] {
        kvtest::TypeText("ab");
        kvtest::KeyClick(Qt::Key_Backspace, "\b");
        kvtest::KeyClick(Qt::Key_Home);
        kvtest::KeyClick(Qt::Key_Delete, "\x7f");
        QApplication::clipboard()->setText("pasted");
        kvtest::KeyClick(Qt::Key_V, "\x16", true);
    });
    EXPECT_EQ(Shown(), "fixed");
    EXPECT_EQ(pui::BeepCount(), before + 5);
}

// The edit keeps two texts apart: GetText reads what the window shows now, while Text still
// returns the string set before, even after typing has replaced it on screen.
TEST_P(EditTest, GetTextReadsTheWindowAndGetIntThrowsTheLibraryErrors) {
    CreateAndFocus("stored");
    OnGui([&] {
        pui::SendMessage(edit_.Handle(), pui::EM_SETSEL, 0, -1);
        kvtest::TypeText("typed");
    });
    std::string text;
    OnGui([&] { edit_.GetText(text); });
    EXPECT_EQ(text, "typed");
    EXPECT_EQ(edit_.Text(), "stored");

    struct Case {
        const char* text;
        const char* error;  // null: a number
    };
    // The rules are those of std::stoi: leading blanks are skipped and reading stops at the first
    // character that is no digit, so " 42x" is a number. -2147483648 is the lowest 32-bit value
    // and still fits. The messages are compared word for word, so callers may see no other
    // wording.
    const Case cases[] = {{"", "invalid stoi argument"},
                          {"abc", "invalid stoi argument"},
                          {"99999999999", "stoi argument out of range"},
                          {"-2147483648", nullptr},
                          {" 42x", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OnGui([&] {
            edit_.SetText(c.text);
            int value = 0;
            try {
                edit_.GetInt(value);
                // Reached only when nothing was thrown, so a case that expects an error fails here
                // if GetInt accepts the text.
                EXPECT_EQ(c.error, nullptr);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), c.error);
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        });
    }
}

TEST_P(EditTest, PlaceholderShowsGreyItalicWhileEmptyOnly) {
    edit_.SetPlaceholder("Search");
    edit_.SetBackgroundColor(8);
    OnGui([&] { ASSERT_TRUE(edit_.Create(rig_.Parent(), {10, 10, 200, 30})); });
    auto count = [](const QImage& image, uint32_t rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += kvtest::PixelRgb(image, x, y) == rgb;
        return n;
    };
    const QImage empty = kvtest::GrabWindow(edit_.Handle());
    kvtest::KeepPng(empty, "edit_placeholder_" + std::to_string(GetParam()));
    EXPECT_GT(count(empty, kPlaceholderGrey), 5);
    EXPECT_EQ(kvtest::PixelRgb(empty, 1, 1), 0xFFFFFFu);  // background colour 8
    // The margin is 4 pixels at 100 % and grows with the scale: at 150 % it is 6, so column 5 is
    // the last one that must stay free of grey.
    const int scaledMargin = static_cast<int>(4 * GetParam() / 100.0f);
    for (int y = 0; y < empty.height(); ++y)  // nothing left of the scaled margin
        EXPECT_NE(kvtest::PixelRgb(empty, scaledMargin - 1, y), kPlaceholderGrey);

    OnGui([&] { edit_.SetText("x"); });
    const QImage typed = kvtest::GrabWindow(edit_.Handle());
    EXPECT_EQ(count(typed, kPlaceholderGrey), 0);
}

// Each key sends two commands. After Esc a Take still follows the Drop, so the receiver has to
// tell them apart by their order.
TEST_P(EditTest, SceneNameEditSendsTakeAndDropInOrder) {
    struct Case {
        int key;
        const char* text;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {Qt::Key_Return, "\r", {ui::kSceneNameTake, ui::kSceneNameTake}},
        {Qt::Key_Escape, "\x1b", {ui::kSceneNameDrop, ui::kSceneNameTake}},
    };
    for (const Case& c : cases) {
        ui::CEditSceneName edit;
        kvtest::CloseOnGui editCloser(edit);
        rig_.ClearCommands();
        OnGui([&] {
            const ui::Bounds bounds{10, 10, 120, 24};
            ASSERT_TRUE(edit.Create(rig_.Parent(), "Edit", pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL | pui::ES_CENTER,
                                    &bounds, "Scene 1", 0));
            kvtest::FocusWindow(edit.Handle());
            kvtest::TypeText("x");
            kvtest::KeyClick(c.key, c.text);
        });
        std::vector<int> ids;
        for (const auto& command : rig_.Commands()) {
            // Unlike the plain edit, this one puts its message in the command id, leaves the
            // notify code at 0 and passes its own window handle as the control.
            EXPECT_EQ(command.notifyCode, 0);
            EXPECT_EQ(command.control, edit.Handle());
            ids.push_back(command.id);
        }
        EXPECT_EQ(ids, c.ids);
    }
}

class ProjectNameTest : public EditTest {
protected:
    void SetUp() override {
        // The handler reads project_ at the time of the call and answers 1 even when the pointer
        // is null. It is registered before the edit is created.
        rig_.Core().OnCommand<CProject*>(kCmdGetProject, [this](CProject*& p) {
            p = project_;
            return 1;
        });
        rig_.Core().OnCommand<int>(kCmdProjectChanged);
        OnGui([&] {
            const ui::Bounds bounds{10, 10, 200, 24};
            ASSERT_TRUE(name_.Create(rig_.Parent(), "Edit", pui::WS_CHILD | pui::WS_VISIBLE | pui::ES_AUTOHSCROLL,
                                     &bounds, project_ ? project_->name : "", 0));
        });
    }
    // Selects all, types the text (empty: deletes it), then presses the key.
    void Edit(const std::string& text, int key, const char* keyText) {
        OnGui([&] {
            // Needed on every call, because the Enter or Esc of the call before took the focus
            // away.
            kvtest::FocusWindow(name_.Handle());
            pui::SendMessage(name_.Handle(), pui::EM_SETSEL, 0, -1);
            // Typing an empty string would send no key and leave the selected text in place, so
            // Delete removes it.
            if (text.empty())
                kvtest::KeyClick(Qt::Key_Delete, "\x7f");
            else
                kvtest::TypeText(text);
            kvtest::KeyClick(key, keyText);
        });
    }
    // Counts over the whole test, since the codes are not cleared in between; the expected numbers
    // are running totals.
    size_t ChangeMarks() {
        size_t n = 0;
        for (uint32_t code : rig_.Core().Codes()) n += code == kCmdProjectChanged;
        return n;
    }

    CProject realProject_;
    // Reached through a pointer so that a derived fixture can set it to null before this SetUp
    // runs.
    CProject* project_ = &realProject_;
    ui::CEditProjectName name_;
    kvtest::CloseOnGui nameCloser_{name_};
};

TEST_P(ProjectNameTest, EnterRenamesOnceEscAndAnEmptiedNameRestore) {
    Edit("Show", Qt::Key_Return, "\r");
    EXPECT_EQ(realProject_.name, "Show");
    EXPECT_EQ(ChangeMarks(), 1u) << "a rename marks the project once; the lost focus adds nothing";

    // An emptied name is not accepted: the project keeps "Show" and the window gets it back.
    Edit("", Qt::Key_Return, "\r");
    EXPECT_EQ(realProject_.name, "Show");
    OnGui([&] { EXPECT_EQ(name_.GetWindowTextString(), "Show"); });

    Edit("Other", Qt::Key_Escape, "\x1b");
    EXPECT_EQ(realProject_.name, "Show");
    OnGui([&] { EXPECT_EQ(name_.GetWindowTextString(), "Show"); });

    Edit("Show", Qt::Key_Return, "\r");  // the same name again: no rename
    EXPECT_EQ(ChangeMarks(), 1u);

    OnGui([&] {
        kvtest::FocusWindow(name_.Handle());
        kvtest::KeyClick(Qt::Key_End);  // Enter left the caret at the start
        kvtest::TypeText("2");
        pui::SetFocus(pui::kNoWindow);  // the lost focus commits like Enter
    });
    EXPECT_EQ(realProject_.name, "Show2");
    EXPECT_EQ(ChangeMarks(), 2u);
}

// The text has 700 + 700 + 1 = 1401 characters. The first 1023 are the 700 two-byte ones and 323
// of the "b", together 1723 bytes. A cut at 1023 bytes would end in the middle of the 512th
// character.
TEST_P(ProjectNameTest, ALongNameIsCutTo1023Characters) {
    std::string longName;  // two bytes a character: the cut counts characters
    for (int i = 0; i < 700; ++i) longName += "\xC3\xA9";
    OnGui([&] {
        kvtest::FocusWindow(name_.Handle());
        pui::SetWindowText(name_.Handle(), longName + std::string(700, 'b') + "\xC3\xA9");
        pui::SetFocus(pui::kNoWindow);
    });
    EXPECT_EQ(realProject_.name, longName + std::string(323, 'b'));
}

class NoProjectNameTest : public ProjectNameTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which takes the edit's first text from project_.
        project_ = nullptr;
        ProjectNameTest::SetUp();
    }
};

// With no project there is no name to restore: Enter keeps the typed text, Esc keeps the emptied
// field, and no change is marked.
TEST_P(NoProjectNameTest, WithoutAProjectTheEditStaysAsItIs) {
    Edit("Typed", Qt::Key_Return, "\r");
    OnGui([&] { EXPECT_EQ(name_.GetWindowTextString(), "Typed"); });
    Edit("", Qt::Key_Escape, "\x1b");
    OnGui([&] { EXPECT_EQ(name_.GetWindowTextString(), ""); });
    EXPECT_EQ(ChangeMarks(), 0u);
}

// Every fixture needs a line of its own: a derived fixture is a separate suite, neither covered by
// the line for EditTest nor repeating its tests.
INSTANTIATE_TEST_SUITE_P(Scales, EditTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));
INSTANTIATE_TEST_SUITE_P(Scales, ProjectNameTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));
INSTANTIATE_TEST_SUITE_P(Scales, NoProjectNameTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
