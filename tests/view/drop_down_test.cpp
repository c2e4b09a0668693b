// The drop-down controls and the combo-box window under them, offscreen, at 100 and 150 %.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <stdexcept>

#include "platform/ui/message_loop.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/drop_down.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// The id the tests expect in the commands the rig records; where a test has two controls, the
// second takes kId + 1 so that the ids differ.
constexpr int kId = 21;
constexpr uint32_t kHintGrey = 0x848484;

// The parameter is the DPI scale the rig is built with. The helpers reach the controls through
// OnGui, so test bodies can call them directly. Controls are locals of the test bodies and so go
// before rig_, which holds their parent; each CloseOnGui is declared after its control and
// therefore runs before that control is destroyed.
class DropDownTest : public ::testing::TestWithParam<int> {
protected:
    DropDownTest() : rig_(GetParam()) {}

    template <class Control>
    void Create(Control& control, int height = 30) {
        // A failed ASSERT_TRUE leaves only this lambda: the failure is recorded, but the test body
        // goes on with a control that has no window.
        OnGui([&] { ASSERT_TRUE(control.Create(rig_.Parent(), {10, 10, 200, height})); });
    }
    // Reads the window text, which is what the user sees. For an entry with a value this differs
    // from TextOf: "seven" is shown where TextOf gives "7".
    static std::string Shown(const ui::CControl& control) {
        std::string text;
        OnGui([&] { text = control.GetWindowTextString(); });
        return text;
    }
    static std::string TextOf(const ui::CControl& control) {
        std::string text;
        OnGui([&] { control.GetText(text); });
        return text;
    }
    static int Selected(const ui::CControl& control) {
        // Starts at -2 so that a GetInt that writes nothing cannot pass for -1, the result the
        // tests expect when no entry is chosen.
        int index = -2;
        OnGui([&] { control.GetInt(index); });
        return index;
    }
    // Asks the window itself for its entries, so items handed to the control but not yet filled in
    // are not counted; the refill test depends on that.
    static int Count(const ui::CControl& control) {
        int count = 0;
        OnGui([&] { count = static_cast<int>(pui::SendMessage(control.Handle(), pui::CB_GETCOUNT, 0, 0)); });
        return count;
    }

    kvtest::UiRig rig_;
};

TEST_P(DropDownTest, TextsAndValuesChooseAndReadBackEntries) {
    struct Case {
        const char* set;     // SetText
        int box;             // the drop box's entry afterwards
        const char* boxShown;
        int list;            // the drop list's entry afterwards
    };
    // Entries: "Alpha" = 1, "Beta" = 2, "Bet" (no value), "gamma" = "Alpha".
    const Case cases[] = {
        {"2", 1, "Beta", 1},          // by value
        {"Alpha", 3, "gamma", 3},     // a value wins over a text
        {"beta", 1, "Beta", 1},       // whole text without regard to case
        {"Bet", 2, "Bet", 1},         // whole text, then the list's prefix search finds Beta first
        {"GAM", 3, "GAM", 3},         // beginning only: the box shows what was asked
        {"none", 0, "none", -1},      // nothing: the box shows it over its entry, the list keeps none
    };
    // The pairs are built to collide: "Alpha" is the text of entry 0 and the value of entry 3, and
    // "Bet" is both an entry of its own and the beginning of "Beta", which stands before it.
    const ui::ItemPairs pairs = {{"Alpha", "1"}, {"Beta", "2"}, {"Bet", ""}, {"gamma", "Alpha"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ui::CDropBox box(kId, 68);
        kvtest::CloseOnGui boxCloser(box);
        ui::CDropList list(kId + 1);
        kvtest::CloseOnGui listCloser(list);
        box.SetItemPairs(pairs);
        list.SetItemPairs(pairs);
        Create(box);
        Create(list);
        OnGui([&] {
            // Clears the list's choice first, so that -1 in the "none" row shows that SetText
            // chose nothing. The box is not cleared, which is why its "none" row still has entry 0
            // selected.
            pui::SendMessage(list.Handle(), pui::CB_SETCURSEL, static_cast<pui::WParam>(-1), 0);
            box.SetText(c.set);
            list.SetText(c.set);
        });
        EXPECT_EQ(Selected(box), c.box);
        EXPECT_EQ(Shown(box), c.boxShown);
        EXPECT_EQ(Selected(list), c.list);
    }
}

TEST_P(DropDownTest, GetTextGivesTheShownEntrysValueOrTheTypedText) {
    ui::CDropBox box(kId, 68);
    kvtest::CloseOnGui boxCloser(box);
    box.SetItemPairs({{"A", "1"}, {"B", "2"}, {"C", ""}});
    // No window exists yet, so the text is kept until Create fills the box; "2" is the value of
    // "B", hence entry 1.
    box.SetText("2");  // before creation: chosen by the fill
    Create(box);
    EXPECT_EQ(Selected(box), 1);
    EXPECT_EQ(TextOf(box), "2");
    OnGui([&] { box.SetText("C"); });
    EXPECT_EQ(TextOf(box), "C");  // no value: the text
    OnGui([&] {
        kvtest::FocusWindow(box.Handle());
        // Selects the whole field, so the typed letter replaces "C" instead of being added to it.
        pui::SendMessage(box.EditWindow(), pui::EM_SETSEL, 0, -1);
        // Had "b" been matched to the entry "B", GetText would give that entry's value "2"; the
        // typed text comes back instead.
        kvtest::TypeText("b");  // case counts here
    });
    EXPECT_EQ(TextOf(box), "b");
    // Must stop the test here, since back() on an empty container is undefined.
    ASSERT_FALSE(rig_.Commands().empty());
    EXPECT_EQ(rig_.Commands().back().id, kId);
    EXPECT_EQ(rig_.Commands().back().notifyCode, static_cast<int>(pui::CBN_EDITCHANGE));
}

TEST_P(DropDownTest, TheFillChoosesTheEntryOfTheValueText) {
    struct Case {
        const char* valueText;
        int chosen;
        const char* shown;
    };
    // SetText comes before Create in these cases, so the fill makes the choice, and by a stricter
    // rule than SetText on a created box: there "beta" finds "Beta" although that entry has a
    // value, while here "One" finds nothing because its entry has the value "1".
    const Case cases[] = {
        {"", 0, "One"},          // no value text: the first entry
        {"2", 1, "Two"},         // by value
        {"Three", 2, "Three"},   // an entry without a value matches by its text
        {"One", -1, "One"},      // an entry with a value does not match by its text
        {"other", -1, "other"},  // no entry: none chosen, the field shows the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueText);
        ui::CDropBox box(kId, 68);
        kvtest::CloseOnGui boxCloser(box);
        box.SetItemPairs({{"One", "1"}, {"Two", "2"}, {"Three", ""}});
        box.SetText(c.valueText);
        Create(box);
        EXPECT_EQ(Selected(box), c.chosen);
        EXPECT_EQ(Shown(box), c.shown);
    }
}

TEST_P(DropDownTest, NumbersAreShownTimesAHundredAndReadBackDividedByIt) {
    ui::CDropBox box(kId, 68);
    kvtest::CloseOnGui boxCloser(box);
    Create(box);
    struct Case {
        float set;
        const char* shown;
    };
    // Whole numbers appear without decimals, others with two. The inputs are exact in binary, so
    // no rounding can disturb the expected texts.
    for (const Case& c : {Case{2.0f, "2"}, Case{0.5f, "0.50"}, Case{1.25f, "1.25"}, Case{-3.0f, "-3"}}) {
        OnGui([&] { box.SetFloat(c.set); });
        EXPECT_EQ(Shown(box), c.shown);
    }
    // Puts the text into the window directly, without SetFloat, so that GetFloat alone is tested:
    // "50" reads as 0.5.
    OnGui([&] { pui::SetWindowText(box.Handle(), "50"); });
    float value = 0;
    OnGui([&] { box.GetFloat(value); });
    EXPECT_FLOAT_EQ(value, 0.5f);

    struct Bad {
        const char* text;
        const char* error;
    };
    // The first two texts hold no number; the third is one, but too large for a float. The
    // messages are compared as well as the exception types, so a different way of parsing in
    // GetFloat would show up here.
    for (const Bad& bad : {Bad{"", "invalid stof argument"}, Bad{"abc", "invalid stof argument"},
                           Bad{"1e999", "stof argument out of range"}}) {
        SCOPED_TRACE(bad.text);
        OnGui([&] {
            pui::SetWindowText(box.Handle(), bad.text);
            // The exceptions are caught inside the lambda, so none has to pass through OnGui.
            // Neither type derives from the other, hence the two handlers.
            try {
                box.GetFloat(value);
                ADD_FAILURE() << "no error";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), bad.error);
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), bad.error);
            }
        });
    }
    OnGui([&] { box.SetInt(7); });  // editable: shown as text
    EXPECT_EQ(Shown(box), "7");
}

TEST_P(DropDownTest, ListOnlyBoxChoosesEntriesByNumberAndSortsThem) {
    ui::CDropBox box(kId, 68);
    kvtest::CloseOnGui boxCloser(box);
    box.SetListOnly(true);
    box.SetSorted(true);
    // Sorted, the entries are Alpha, bravo, charlie, delta. Entry 2 is "charlie" in the given
    // order too, so it is the searches below that prove the sorting: Alpha is found at 0 instead
    // of 1, bravo at 1 instead of 3.
    box.SetItems({"delta", "Alpha", "charlie", "bravo"});
    Create(box);
    EXPECT_EQ(box.EditWindow(), pui::kNoWindow);
    OnGui([&] { box.SetInt(2); });
    EXPECT_EQ(Shown(box), "charlie");
    OnGui([&] {
        // The search starts behind entry 1, passes 2 and 3 and comes round to 0; "ALPHA" matches
        // "Alpha" because case is ignored.
        EXPECT_EQ(pui::SendMessage(box.Handle(), pui::CB_FINDSTRINGEXACT, 1, reinterpret_cast<pui::LParam>("ALPHA")), 0)
            << "wraps around after the start index";
        // A start index of -1 searches from the first entry.
        EXPECT_EQ(pui::SendMessage(box.Handle(), pui::CB_FINDSTRING, static_cast<pui::WParam>(-1),
                                   reinterpret_cast<pui::LParam>("B")),
                  1);
        EXPECT_EQ(pui::SendMessage(box.Handle(), pui::CB_FINDSTRING, static_cast<pui::WParam>(-1),
                                   reinterpret_cast<pui::LParam>("x")),
                  pui::CB_ERR);
    });
    // The user's choice is reported as a selection change.
    OnGui([&] {
        kvtest::FocusWindow(box.Handle());
        // Moves the choice from "charlie" to the next entry in sorted order, "delta".
        kvtest::KeyClick(Qt::Key_Down);
    });
    EXPECT_EQ(Shown(box), "delta");
    ASSERT_FALSE(rig_.Commands().empty());
    EXPECT_EQ(rig_.Commands().back().id, kId);
    EXPECT_EQ(rig_.Commands().back().notifyCode, static_cast<int>(pui::CBN_SELCHANGE));
    EXPECT_EQ(rig_.Commands().back().control, box.Handle());
}

TEST_P(DropDownTest, SetItemsAndSetItemPairsRefillOneControlEachAndValuesStayCopies) {
    ui::CDropList list(kId);
    kvtest::CloseOnGui listCloser(list);
    ui::CDropBox box(kId + 1, 68);
    kvtest::CloseOnGui boxCloser(box);
    list.SetItems({"one", "two"});
    box.SetItemPairs({{"one", "1"}, {"two", "2"}});
    Create(list);
    Create(box);

    // On a created control, the setter that waits is SetItems for the list and SetItemPairs for
    // the box, so both still count the two entries of their first fill. The crosswise calls
    // further down refill at once.
    OnGui([&] {
        list.SetItems({"three"});                         // a created list waits for the next fill
        box.SetItemPairs({{"four", "4"}, {"five", "5"}});  // and so does a created box
    });
    EXPECT_EQ(Count(list), 2);
    EXPECT_EQ(Count(box), 2);
    OnGui([&] { box.SetText("two"); });
    EXPECT_EQ(TextOf(box), "2") << "the shown entry's own value, not one of the new pairs";

    OnGui([&] {
        list.SetItemPairs({{"six", "6"}, {"seven", "7"}, {"eight", "8"}});
        box.SetItems({"nine"});
    });
    EXPECT_EQ(Count(list), 3);
    EXPECT_EQ(Count(box), 1);
    OnGui([&] { list.SetText("7"); });
    EXPECT_EQ(TextOf(list), "7");
    EXPECT_EQ(Shown(list), "seven");
}

TEST_P(DropDownTest, EnterAndEscInTheBoxFieldEndTheSurroundingLoop) {
    // The window holding the box ends a modal loop with the command it gets, as a dialog does.
    class Holder : public ui::CWindow {
    public:
        // The id becomes the result of the message loop. Other ids, such as the box's own kId,
        // must not end it.
        void OnCommand(ui::WindowHandle, int id, ui::WindowHandle, int) override {
            if (id == 1 || id == 2) pui::PostQuitMessage(id);
        }
    };
    for (const auto& [key, text, code] : {std::tuple{Qt::Key_Return, "\r", 1}, std::tuple{Qt::Key_Escape, "\x1b", 2}}) {
        Holder holder;
        ui::CDropBox box(kId, 68);
        kvtest::CloseOnGui boxCloser(box);
        box.SetItems({"a", "b"});
        // Stays -1 if an ASSERT_TRUE leaves the lambda before the loop has run, so the comparison
        // below fails too.
        int ended = -1;
        OnGui([&] {
            const ui::Bounds bounds{0, 0, 300, 100};
            ASSERT_TRUE(holder.Create(rig_.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &bounds, "", 0));
            ASSERT_TRUE(box.Create(holder.Handle(), {10, 10, 200, 30}));
            kvtest::FocusWindow(box.Handle());
            // Focus given to the box passes on to its edit field, so the key arrives in the field
            // and not in the box window.
            EXPECT_EQ(pui::GetFocus(), box.EditWindow());
            // Queued before the loop starts, because RunMessageLoop holds the GUI thread until it
            // ends; a key sent after it would come too late.
            pui::PostToGuiThread([key = key, text = text] { kvtest::KeyClick(key, text); });
            ended = pui::RunMessageLoop({.endOnSysClose = true});
        });
        EXPECT_EQ(ended, code);
    }
}

TEST_P(DropDownTest, TheBoxShowsItsHintInGreyItalicsWhileItsFieldIsEmpty) {
    ui::CDropBox box(kId, 68);
    kvtest::CloseOnGui boxCloser(box);
    box.SetHint("Choose or type");
    box.SetItems({"first"});
    box.SetText("");
    Create(box, 32);
    // With an empty value text the fill chooses the first entry, and its text would take the place
    // of the hint; removing the choice empties the field.
    OnGui([&] { pui::SendMessage(box.Handle(), pui::CB_SETCURSEL, static_cast<pui::WParam>(-1), 0); });
    // Counts exact matches only, so blended pixels at the edges of the letters do not count unless
    // they happen to hit the grey.
    auto greys = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += kvtest::PixelRgb(image, x, y) == kHintGrey;
        return n;
    };
    const QImage empty = kvtest::GrabWindow(box.Handle());
    kvtest::KeepPng(empty, "drop_box_hint_" + std::to_string(GetParam()));
    EXPECT_EQ(empty.height(), 32) << "the selection field keeps the asked height";
    EXPECT_GT(greys(empty), 5);
    OnGui([&] {
        kvtest::FocusWindow(box.Handle());
        kvtest::TypeText("x");
    });
    // The typed text's anti-aliased edges may hit the grey, the hint's many pixels are gone.
    EXPECT_LE(greys(kvtest::GrabWindow(box.Handle())), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, DropDownTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
