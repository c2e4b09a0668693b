// The tip-notifications dialog over the running main window: the default provider, rules added
// and removed (ids, places, focus, the clicked button's end), pictures by name and by file,
// amount and seconds texts that hold no number or too large a one, what reaches the working map
// on every way out, and the canvas panel's "Properties" sending the map only after "Save and
// Close".
#include <gtest/gtest.h>

#include <limits>

#include "base/protocol/codes.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_tip_settings.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_notifies.h"
#include "view/mainwindow/canvas_panel.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using ui::CDlgNotifies;

// The largest amount or duration a rule can hold. Results too large for 32 bits are expected to
// stop here rather than wrap round to a small number.
constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();

// The fields not passed in keep NotifyRule's own defaults. The tests count on these, for example
// on a duration of 6000 ms and duration type 1 in the table of typed texts.
NotifyRule Rule(uint32_t amount, const std::string& image = "IMG01", const std::string& text = "") {
    NotifyRule rule;
    rule.amount = amount;
    rule.image = image;
    rule.text = text;
    return rule;
}

// Active and with a user name, so it differs from the default provider, which is inactive and has
// an empty user. A test that sees these values knows they came from its own map.
NotifyProvider Provider(std::vector<NotifyRule> rules) {
    NotifyProvider provider;
    provider.rules = std::move(rules);
    provider.user = "tipper";
    provider.identifier = "MFC";
    provider.active = true;
    return provider;
}

class TipDialogTest : public kvtest::RunningUi {
protected:
    // The dialog goes first and on the GUI thread, while the main window it ran over still exists.
    // The base class then takes down the rest.
    void TearDown() override {
        OnGui([&] { dialog_.reset(); });
        RunningUi::TearDown();
    }
    // Builds the dialog over the providers and runs it modally, its window active (as the
    // window manager leaves a new dialog), so focus moves as a user's clicks move it.
    CDlgNotifies& Open(const NotifyProviderMap& providers) {
        OnGui([&] {
            // In a test that opens several dialogs, this assignment builds the new dialog and then
            // destroys the previous one, both on the GUI thread. References from an earlier Open()
            // or Ended() are dead from here on.
            dialog_ = std::make_unique<CDlgNotifies>();
            dialog_->Providers() = providers;
        });
        // The map is filled in before the run starts, so the dialog already has its providers when
        // it first shows them. StartModal leaves the test thread free to drive the dialog through
        // OnGui.
        run_ = StartModal(*dialog_);
        OnGui([&] { kvtest::FocusWindow(dialog_->FindControl(ui::kNotifyUserEdit)->Handle()); });
        return *dialog_;
    }
    // Blocks until the modal run is over, so it belongs on the test thread, after an OnGui block
    // that has taken one of the ways out. Called on the GUI thread it would hold up the very loop
    // it waits for.
    int Result() { return run_.Wait(); }
    // What the working map holds once the dialog ended.
    const NotifyProvider& Ended(int32_t number = 0) { return dialog_->Providers().at(number); }

    static void Click(const ui::CControl& control) { kvtest::MouseClick(control.Handle(), {4, 4}); }
    // Sends the command straight to the dialog, without a mouse click on a button, so the focus
    // stays where it is. Id 1 ends the dialog with kDialogOk and id 2 with kDialogCancel.
    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, pui::kNoWindow);
    }
    static std::string Text(const ui::CControlParent& dialog, int id) {
        std::string text;
        dialog.GetControlText(id, text);
        return text;
    }
    // The checked picture buttons' names.
    static std::vector<std::string> CheckedPictures(const CDlgNotifies& dialog) {
        std::vector<std::string> names;
        // Picture ids run on without a gap from kNotifyFirstPicture, and the first id without a
        // control ends the walk. More than one name in the result means that an old check was not
        // cleared.
        for (int id = ui::kNotifyFirstPicture; const ui::CControl* picture = dialog.FindControl(id); ++id)
            if (picture->IsChecked()) names.push_back(picture->Text());
        return names;
    }
    // The amount edits' texts, rows 1 upward.
    static std::vector<std::string> Amounts(const CDlgNotifies& dialog) {
        std::vector<std::string> texts;
        // Row n edits rules[n]. Rule 0 is the "any amount" rule and has no amount edit, so the
        // walk starts one id higher. It ends at the first missing id, so a gap left by a removed
        // row would hide the rows after it.
        for (int id = ui::kNotifyAnyAmount + 1; dialog.FindControl(id); ++id) texts.push_back(Text(dialog, id));
        return texts;
    }
    // Unlike Amounts(), this includes rule 0, so the list is one longer than the rows on screen.
    static std::vector<uint32_t> RuleAmounts(const NotifyProvider& provider) {
        std::vector<uint32_t> amounts;
        for (const NotifyRule& rule : provider.rules) amounts.push_back(rule.amount);
        return amounts;
    }
    // A window whose bounds can't be had gives an empty rectangle, which fails the comparison with
    // a real place instead of throwing on the GUI thread.
    static pui::Rect Place(const ui::CControl& control) {
        return pui::GetWindowBounds(control.Handle()).value_or(pui::Rect{});
    }

    // Owned by the fixture and not by the run, so the working map can still be read after the
    // dialog has ended. It is created and destroyed inside OnGui.
    std::unique_ptr<CDlgNotifies> dialog_;
    ModalRun run_;
};

TEST_F(TipDialogTest, AProjectWithoutProvidersGetsTheDefaultOne) {
    auto& dialog = Open({});
    OnGui([&] {
        EXPECT_EQ(dialog.Name(), "Tip notifications");
        EXPECT_EQ(dialog.Templates().size(), 29u);
        EXPECT_EQ(dialog.FindControl(ui::kNotifyProviderTile)->Text(), "MFC");
        EXPECT_EQ(Text(dialog, ui::kNotifyUserEdit), "");
        EXPECT_FALSE(dialog.FindControl(ui::kNotifyEnabledCheck)->IsChecked());
        EXPECT_TRUE(dialog.FindControl(ui::kNotifyShowAmountCheck)->IsChecked());
        EXPECT_TRUE(dialog.FindControl(ui::kNotifyShowTextCheck)->IsChecked());
        EXPECT_EQ(Text(dialog, ui::kNotifyPicturePath), "IMG01");
        EXPECT_EQ(CheckedPictures(dialog), std::vector<std::string>{"IMG01"});
        EXPECT_EQ(Text(dialog, ui::kNotifySecondsEdit), "6");
        EXPECT_EQ(Text(dialog, ui::kNotifyMessageEdit), "");
        EXPECT_TRUE(Amounts(dialog).empty());
        EXPECT_EQ(dialog.CurrentRule(), 0);
        Press(dialog, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    // Cancelling does not take the default provider away again. It stays in the working map under
    // number 0, and it is up to whoever ran the dialog to drop the map.
    ASSERT_EQ(dialog.Providers().size(), 1u);
    // Apart from the picture, the expected rule is a plain NotifyRule, so the whole-rule
    // comparison below also shows that displaying the rule and reading it back changed no other
    // field.
    NotifyRule expected;
    expected.image = "IMG01";
    const NotifyProvider& provider = Ended(0);
    EXPECT_EQ(provider.identifier, "MFC");
    EXPECT_FALSE(provider.active);
    EXPECT_EQ(provider.rules, std::vector<NotifyRule>{expected});
}

TEST_F(TipDialogTest, TheLowestProviderIsEditedAndGetsARuleWhenItHasNone) {
    NotifyProvider empty = Provider({});
    empty.identifier = "low";
    // The map holds providers 7 and 3, and 3 is the one shown although 7 comes first in the list
    // here. Only 3 lacks a rule, so a rule added to the wrong provider would show up in the last
    // check.
    auto& dialog = Open({{7, Provider({Rule(0)})}, {3, empty}});
    OnGui([&] {
        EXPECT_EQ(dialog.CurrentProvider(), 3);
        EXPECT_EQ(dialog.FindControl(ui::kNotifyProviderTile)->Text(), "low");
        EXPECT_EQ(Text(dialog, ui::kNotifyUserEdit), "tipper");
        EXPECT_TRUE(dialog.FindControl(ui::kNotifyEnabledCheck)->IsChecked());
        Press(dialog, 2);
    });
    Result();
    // The rule was added to show something, and it remains even though the dialog was cancelled.
    EXPECT_EQ(Ended(3).rules.size(), 1u);
    EXPECT_EQ(Ended(7).rules, std::vector<NotifyRule>{Rule(0)});
}

// A press adds a rule with twice the last amount, or 50 when the last amount is 0. From 7 come 14,
// 28 and 56. Twice 2147483648 would be 4294967296, one more than fits, so the result is
// 4294967295, and further presses stay there.
TEST_F(TipDialogTest, PlusDoublesTheLastAmountUpToTenRulesTable) {
    struct Case {
        std::vector<NotifyRule> rules;
        // Lists the amount rows from row 1 on, including those that were there at the start. The
        // last case therefore has four entries: its own 3000000000 and the three that were added.
        std::vector<std::string> shown;  // after three presses
    } cases[] = {
        {{Rule(0)}, {"50", "100", "200"}},
        {{Rule(7)}, {"14", "28", "56"}},
        {{Rule(2147483648u)}, {"4294967295", "4294967295", "4294967295"}},  // saturates, never wraps
        {{Rule(0), Rule(3000000000u)}, {"3000000000", "4294967295", "4294967295", "4294967295"}},
    };
    for (const Case& c : cases) {
        auto& dialog = Open({{0, Provider(c.rules)}});
        // The index of the newest row: three presses make size + 3 rules, and the last of these
        // has index size + 2. With one rule at the start that is row 3, with two it is row 4.
        const int last = static_cast<int>(c.rules.size()) + 2;
        OnGui([&] {
            for (int press = 0; press < 3; ++press) Click(*dialog.FindControl(ui::kNotifyAddRule));
            EXPECT_EQ(Amounts(dialog), c.shown) << c.shown[0];
            // The new row has the focus with its amount selected, and its rule is shown.
            EXPECT_EQ(pui::GetFocus(), dialog.FindControl(ui::kNotifyAnyAmount + last)->Handle());
            EXPECT_EQ(dialog.CurrentRule(), last);
            // Eight presses overshoot the limit on purpose. Four rules need six more to reach ten
            // and five rules need five, so the remaining presses must change nothing.
            for (int press = 0; press < 8; ++press) Click(*dialog.FindControl(ui::kNotifyAddRule));
            EXPECT_EQ(Amounts(dialog).size(), 9u) << "\"Any amount\" and nine thresholds";
            EXPECT_EQ(dialog.FindControl(ui::kNotifyRemoveRule + 10), nullptr);
            Press(dialog, 1);
        });
        EXPECT_EQ(Result(), ui::kDialogOk);
        ASSERT_EQ(Ended().rules.size(), 10u);
        // The shown texts leave out rule 0, hence the shift by one. The rows added by the eight
        // extra presses are covered by the count alone.
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(std::to_string(Ended().rules[i + 1].amount), c.shown[i]);
    }
}

TEST_F(TipDialogTest, RowsStandBelowAnyAmountAtEveryScale) {
    for (const int scale : {100, 150}) {
        // Set before Open(), so that the dialog is built at this scale. It is undone at the end of
        // the loop body.
        kvtest::DpiOverride dpi(scale);
        auto& dialog = Open({{0, Provider({Rule(0), Rule(50)})}});
        OnGui([&] {
            // Row 1 comes from building the dialog and row 2 from this click, so both ways of
            // making a row are held to the same places.
            Click(*dialog.FindControl(ui::kNotifyAddRule));
            const pui::Rect any = Place(*dialog.FindControl(ui::kNotifyAnyAmount));
            const int s100 = scale;
            for (int row = 1; row <= 2; ++row) {
                const pui::Rect edit = Place(*dialog.FindControl(ui::kNotifyAnyAmount + row));
                const pui::Rect remove = Place(*dialog.FindControl(ui::kNotifyRemoveRule + row));
                // Row 1 stands 12 units below the "any amount" control and each further row 36
                // lower. Row 2 is thus 12 + 36 = 48 pixels below it at 100 percent, and 18 + 54 =
                // 72 at 150. The two parts are scaled separately, each with its own whole-number
                // division.
                const int top = any.y + any.height + 12 * s100 / 100 + (36 * row - 36) * s100 / 100;
                EXPECT_EQ(edit, (pui::Rect{any.x, top, any.width, 24 * s100 / 100})) << scale << " row " << row;
                // The button's left edge is a fixed 148 units, 222 pixels at 150 percent, and is
                // not derived from the amount edit beside it.
                EXPECT_EQ(remove, (pui::Rect{148 * s100 / 100, top, 24 * s100 / 100, 24 * s100 / 100})) << scale;
            }
            Press(dialog, 2);
        });
        Result();
        // Destroys the dialog while the scale it was built for is still in force. Left to the next
        // Open(), it would outlive the override.
        OnGui([&] { dialog_.reset(); });
    }
}

TEST_F(TipDialogTest, RemovingAMiddleRowMovesTheRowsBelowUpOnePlaceAndOneId) {
    auto& dialog = Open({{0, Provider({Rule(0, "IMG01", "any"), Rule(50, "IMG02", "fifty"),
                                        Rule(100, "IMG03", "hundred"), Rule(200, "IMG04", "two hundred")})}});
    ui::CControl* clicked = nullptr;
    pui::WindowHandle clickedWindow = pui::kNoWindow;
    OnGui([&] {
        // Rule 2 shown and edited, then removed: what it showed must not land in another rule.
        kvtest::FocusWindow(dialog.FindControl(ui::kNotifyAnyAmount + 2)->Handle());
        EXPECT_EQ(dialog.CurrentRule(), 2);
        dialog.SetControlText(ui::kNotifyMessageEdit, "edited");
        const pui::Rect row2Edit = Place(*dialog.FindControl(ui::kNotifyAnyAmount + 2));
        const pui::Rect row2Button = Place(*dialog.FindControl(ui::kNotifyRemoveRule + 2));
        ui::CControl* row3Edit = dialog.FindControl(ui::kNotifyAnyAmount + 3);
        ui::CControl* row3Button = dialog.FindControl(ui::kNotifyRemoveRule + 3);
        clicked = dialog.FindControl(ui::kNotifyRemoveRule + 2);
        // The handle is noted now because the control is gone once the queue has been flushed.
        // After that the window is asked about by handle, and the pointer is not used again.
        clickedWindow = clicked->Handle();
        Click(*clicked);
        EXPECT_EQ(Amounts(dialog), (std::vector<std::string>{"50", "200"}));
        // It is the same control object under a new id: the rows below are renumbered and moved,
        // not built again.
        EXPECT_EQ(dialog.FindControl(ui::kNotifyAnyAmount + 2), row3Edit);
        // The value the edit reports itself with has to move along with its id. Otherwise its
        // focus and text changes would still be taken for row 3, which no longer exists.
        EXPECT_EQ(row3Edit->NotifyValue(), ui::kNotifyAnyAmount + 2);
        EXPECT_EQ(dialog.FindControl(ui::kNotifyRemoveRule + 2), row3Button);
        // The same holds for the remove button: with its old command id, a click in this row would
        // ask for the removal of rule 3.
        EXPECT_EQ(row3Button->CommandId(), 0x3002);
        // Nothing may be left under the old ids, since a row added later takes them over.
        EXPECT_EQ(dialog.FindControl(ui::kNotifyAnyAmount + 3), nullptr);
        EXPECT_EQ(dialog.FindControl(ui::kNotifyRemoveRule + 3), nullptr);
        EXPECT_EQ(Place(*row3Edit), row2Edit);
        EXPECT_EQ(Place(*row3Button), row2Button);
        // The row that took the place has the focus, and its rule is shown.
        EXPECT_EQ(pui::GetFocus(), row3Edit->Handle());
        EXPECT_EQ(dialog.CurrentRule(), 2);
        EXPECT_EQ(Text(dialog, ui::kNotifyMessageEdit), "two hundred");
        EXPECT_EQ(CheckedPictures(dialog), std::vector<std::string>{"IMG04"});
    });
    // The clicked button went once its click was handled.
    kvtest::FlushGuiQueue();
    OnGui([&] { EXPECT_FALSE(pui::IsWindow(clickedWindow)); });
    OnGui([&] {
        // Its renumbered row notifies under its new id: a typed amount reaches rule 2.
        dialog.SetControlText(ui::kNotifyAnyAmount + 2, "300");
        // The click moves the focus out of row 2's edit, and that loss of focus is what makes the
        // dialog read the typed 300.
        Click(*dialog.FindControl(ui::kNotifyAnyAmount));
        EXPECT_EQ(dialog.CurrentRule(), 0);
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(RuleAmounts(Ended()), (std::vector<uint32_t>{0, 50, 300}));
    // The text "edited" went away with the removed rule. It reached neither the rule above nor the
    // one that moved up.
    EXPECT_EQ(Ended().rules[1].text, "fifty");
    EXPECT_EQ(Ended().rules[2].text, "two hundred");
}

TEST_F(TipDialogTest, RemovingTheLastRowsFocusesTheRowAboveThenAnyAmount) {
    auto& dialog = Open({{0, Provider({Rule(0), Rule(50), Rule(100)})}});
    OnGui([&] {
        // Nothing moves up when the bottom row is removed, so the focus goes to the row above.
        // After the next removal no amount row is left and rule 0 is shown.
        Click(*dialog.FindControl(ui::kNotifyRemoveRule + 2));
        EXPECT_EQ(pui::GetFocus(), dialog.FindControl(ui::kNotifyAnyAmount + 1)->Handle());
        EXPECT_EQ(dialog.CurrentRule(), 1);
        Click(*dialog.FindControl(ui::kNotifyRemoveRule + 1));
        EXPECT_TRUE(Amounts(dialog).empty());
        EXPECT_EQ(dialog.CurrentRule(), 0);
        // Twice on a row that is gone: nothing.
        dialog.RemoveRule(1);
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(RuleAmounts(Ended()), std::vector<uint32_t>{0});
}

TEST_F(TipDialogTest, PicturesByNameCheckTheirButtonAndFilesNone) {
    // Queued ahead of the click that opens the chooser, which then answers with this path at once
    // instead of waiting for a user.
    choosers_.QueueFiles({"/home/u/Pictures/party.gif"});
    // Rule 0 names a file that does not exist. The dialog still shows the path as it stands, and a
    // path matches no picture button.
    auto& dialog = Open({{0, Provider({Rule(0, "/gone/since/yesterday.gif"), Rule(50, "IMG05")})}});
    OnGui([&] {
        EXPECT_EQ(Text(dialog, ui::kNotifyPicturePath), "/gone/since/yesterday.gif");
        EXPECT_TRUE(CheckedPictures(dialog).empty());
        Click(*dialog.FindControl(ui::kNotifyFirstPicture + 2));
        EXPECT_EQ(CheckedPictures(dialog), std::vector<std::string>{"IMG03"});
        EXPECT_EQ(Text(dialog, ui::kNotifyPicturePath), "IMG03");
        // A chosen file is shown; the buttons keep their state until the rule is shown again.
        Click(*dialog.FindControl(ui::kNotifyChooseImage));
        EXPECT_EQ(Text(dialog, ui::kNotifyPicturePath), "/home/u/Pictures/party.gif");
        EXPECT_EQ(CheckedPictures(dialog), std::vector<std::string>{"IMG03"});
        // Focusing a row's amount edit shows that row's rule. The chosen file is kept for rule 0
        // before rule 1 takes over the controls, as the click back to rule 0 then shows.
        kvtest::FocusWindow(dialog.FindControl(ui::kNotifyAnyAmount + 1)->Handle());
        EXPECT_EQ(CheckedPictures(dialog), std::vector<std::string>{"IMG05"});
        Click(*dialog.FindControl(ui::kNotifyAnyAmount));
        EXPECT_TRUE(CheckedPictures(dialog).empty());
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    // IMG03 was still checked when rule 0 was left, and yet the file is stored. What counts is the
    // path shown, not the checked button.
    EXPECT_EQ(Ended().rules[0].image, "/home/u/Pictures/party.gif");
    EXPECT_EQ(Ended().rules[1].image, "IMG05");
    const auto requests = choosers_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file.title, "Select an image file");
    EXPECT_EQ(requests[0].file.filters,
              (std::vector<pui::FileFilter>{{"Image files", "*.jpg;*.png;*.tiff;*.gif"}, {"All Files", "*.*"}}));
    // The chooser belongs to the main window, not to the dialog that asked for it.
    EXPECT_EQ(requests[0].file.owner, MainHandle());
}

// Each text is typed both as amount and as seconds. Leading blanks are skipped and digits count up
// to the first other character, so "12abc" gives 12 and 12000 ms. Text that starts with no digit,
// and "-3", leave both values alone, while "0" is a number and is taken. 4294967 seconds are
// 4294967000 ms and still fit; 4294968 seconds do not and become the maximum.
TEST_F(TipDialogTest, AmountAndSecondsTextsWithoutANumberKeepTheOldValuesTable) {
    struct Case {
        const char* typed;
        uint32_t amount;    // the threshold was 50
        uint32_t duration;  // was 6000 ms
    } cases[] = {
        {"", 50, 6000},
        {"abc", 50, 6000},
        {"-3", 50, 6000},
        {"12abc", 12, 12000},
        {" 7", 7, 7000},
        {"0", 0, 0},
        {"4294967", 4294967, 4294967000u},
        {"4294968", 4294968, kMax},  // seconds x 1000 clamps
        {"99999999999", kMax, kMax},
    };
    for (const Case& c : cases) {
        auto& dialog = Open({{0, Provider({Rule(0), Rule(50)})}});
        OnGui([&] {
            // Shows rule 1 first, because the seconds edit belongs to whichever rule is shown.
            kvtest::FocusWindow(dialog.FindControl(ui::kNotifyAnyAmount + 1)->Handle());
            dialog.SetControlText(ui::kNotifyAnyAmount + 1, c.typed);
            dialog.SetControlText(ui::kNotifySecondsEdit, c.typed);
            Click(*dialog.FindControl(ui::kNotifyAnyAmount));  // the amount is read as its edit loses the focus
            EXPECT_EQ(dialog.CurrentRule(), 0);
            // Read while the dialog is still running: changing to another rule already writes the
            // values into the working map.
            EXPECT_EQ(dialog.Providers().at(0).rules[1].amount, c.amount) << c.typed;
            EXPECT_EQ(dialog.Providers().at(0).rules[1].duration, c.duration) << c.typed;
            Press(dialog, 2);
        });
        Result();
        EXPECT_EQ(Ended().rules[1].durationType, 1);
    }
}

TEST_F(TipDialogTest, EveryWayOutLeavesTheEditsInTheWorkingMap) {
    const std::function<void(CDlgNotifies&)> ways[] = {
        [](CDlgNotifies& dialog) { Press(dialog, 1); },
        [](CDlgNotifies& dialog) { Press(dialog, 2); },
        [](CDlgNotifies& dialog) { Click(dialog.CloseButton()); },
    };
    for (const auto& leave : ways) {
        auto& dialog = Open({{0, Provider({Rule(0), Rule(50)})}});
        OnGui([&] {
            dialog.SetControlText(ui::kNotifyUserEdit, "someone");
            Click(*dialog.FindControl(ui::kNotifyEnabledCheck));
            // From here on the rule controls belong to rule 1. The user name and the enabled check
            // above belong to the provider and do not depend on the rule shown.
            kvtest::FocusWindow(dialog.FindControl(ui::kNotifyAnyAmount + 1)->Handle());
            Click(*dialog.FindControl(ui::kNotifyShowTextCheck));
            dialog.SetControlText(ui::kNotifyMessageEdit, "$NICK tipped $AMOUNT");
            dialog.SetControlText(ui::kNotifySecondsEdit, "9");
            // Typed while the edit keeps the focus up to the end: no focus loss tells of it.
            dialog.SetControlText(ui::kNotifyAnyAmount + 1, "75");
            leave(dialog);
        });
        Result();
        const NotifyProvider& provider = Ended();
        EXPECT_EQ(provider.user, "someone");
        EXPECT_FALSE(provider.active);
        EXPECT_EQ(provider.rules[1].amount, 75u);
        EXPECT_FALSE(provider.rules[1].showText);
        EXPECT_EQ(provider.rules[1].text, "$NICK tipped $AMOUNT");
        EXPECT_EQ(provider.rules[1].duration, 9000u);
        // Rule 0 was shown before rule 1 got its message, and must not have picked it up.
        EXPECT_EQ(provider.rules[0].text, "");
    }
}

TEST_F(TipDialogTest, PropertiesSendsTheMapOnlyAfterSaveAndClose) {
    kvtest::FakeTipSettings tips(core_);
    tips.providers = {{0, Provider({Rule(0), Rule(100)})}};
    const NotifyProviderMap before = tips.providers;
    // Cancelled first and saved second. The second run must again start with the single amount
    // 100, which shows that the row added in the cancelled run was not kept anywhere.
    for (const int button : {2, 1}) {
        // Posted and not run through OnGui, because the command returns only when the dialog has
        // ended, and OnGui would wait for that.
        pui::PostToGuiThread([this] {
            ui::SendCommand(Main().CanvasPanel().Handle(), static_cast<uint32_t>(ui::kCmdNotifierSettings), 0,
                            pui::kNoWindow);
        });
        kvtest::FlushGuiQueue();
        CDlgNotifies* running = nullptr;
        // The cast gives null for no dialog as well as for one of another type, so the check that
        // follows covers both.
        OnGui([&] { running = dynamic_cast<CDlgNotifies*>(ui::CDialog::InnermostModal()); });
        ASSERT_NE(running, nullptr);
        OnGui([&] {
            EXPECT_EQ(Amounts(*running), std::vector<std::string>{"100"});
            running->SetControlText(ui::kNotifyUserEdit, "renamed");
            Click(*running->FindControl(ui::kNotifyAddRule));
            Press(*running, button);
        });
        // Lets the command that ran the dialog finish, including what it sends after the end,
        // before the fake's counters are read.
        kvtest::FlushGuiQueue();
        OnGui([&] { EXPECT_EQ(ui::CDialog::InnermostModal(), nullptr); });
        if (button == 2) {
            EXPECT_EQ(tips.sets, 0);
            EXPECT_EQ(tips.providers, before);
        }
    }
    EXPECT_EQ(tips.sets, 1);
    EXPECT_EQ(tips.providers.at(0).user, "renamed");
    EXPECT_EQ(RuleAmounts(tips.providers.at(0)), (std::vector<uint32_t>{0, 100, 200}));
    // The running main window sends commands of its own, so only the two codes for the tip
    // settings are picked out, in their order.
    std::vector<uint32_t> tipCodes;
    for (const uint32_t code : core_.Codes())
        if (code == kestrava::CMD_GET_CHAT_SETTINGS || code == kestrava::CMD_SET_CHAT_SETTINGS)
            tipCodes.push_back(code);
    // The map is fetched anew for each opening, and the single set comes after the second one.
    EXPECT_EQ(tipCodes, (std::vector<uint32_t>{kestrava::CMD_GET_CHAT_SETTINGS, kestrava::CMD_GET_CHAT_SETTINGS,
                                               kestrava::CMD_SET_CHAT_SETTINGS}));
}

}  // namespace
