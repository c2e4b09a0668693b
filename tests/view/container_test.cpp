// The control container (factory, headline run, showing, look-ups), the tabbed panel and the
// control bar, offscreen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/protocol/private_messages.h"
#include "platform/ui/control_messages.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/button.h"
#include "view/control_bar.h"
#include "view/drop_down.h"
#include "view/edit.h"
#include "view/label.h"
#include "view/panel.h"
#include "view/preview.h"
#include "view/tabbed_panel.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// A child window of the rig's parent that records what its children send it. GUI thread.
class Host : public ui::CWindow {
public:
    // One record for a command or any other message, kept in the order of arrival, so the tests
    // can check both kinds in a single list.
    struct Seen {
        uint32_t message;
        pui::WParam wParam;
        pui::LParam lParam;
    };
    void OnCommand(ui::WindowHandle, int id, ui::WindowHandle control, int notifyCode) override {
        // Packs the command back into message form, with the id and the notify code in wParam and
        // the control's handle in lParam. Tests build their expected value with the same
        // MakeWParam call.
        seen.push_back({pui::WM_COMMAND, pui::MakeWParam(static_cast<uint32_t>(id), static_cast<uint32_t>(notifyCode)),
                        static_cast<pui::LParam>(control)});
    }
    ui::LResult OnMessage(ui::WindowHandle, uint32_t message, pui::WParam wParam, pui::LParam lParam) override {
        seen.push_back({message, wParam, lParam});
        // Runs while the sender is still waiting for its answer, so a test can look at the windows
        // in the middle of an action. The message is recorded first.
        if (onMessage) onMessage();
        return 0;
    }
    std::vector<Seen> seen;
    std::function<void()> onMessage;
};

// The parameter is the scale in percent and goes straight to the rig. Each test gets a fresh rig
// and host window, and expected positions are worked out with Scaled.
class ContainerTest : public ::testing::TestWithParam<int> {
protected:
    ContainerTest() : rig_(GetParam()) {
        OnGui([&] {
            const ui::Bounds all{0, 0, 400, 300};
            // ASSERT_TRUE returns from the function it stands in, which here is the lambda, so a
            // failure ends this step and not the constructor.
            ASSERT_TRUE(host_.Create(rig_.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &all, "", 0));
        });
    }
    // The cast cuts off the fraction and does not round: at 125, 38 gives 47.5 and so 47. Expected
    // values must be scaled in the same steps as the layout, or they can differ by a pixel.
    int Scaled(int v) const { return static_cast<int>(v * GetParam() / 100.0); }
    std::optional<pui::Rect> BoundsOf(const ui::CWindow& window) {
        std::optional<pui::Rect> bounds;
        // Window calls are made on the GUI thread; the result is copied out for the checks on the
        // test thread.
        OnGui([&] { bounds = pui::GetWindowBounds(window.Handle()); });
        return bounds;
    }

    kvtest::UiRig rig_;
    Host host_;
};

using ControlParentTest = ContainerTest;

TEST_P(ControlParentTest, TheFactoryMakesEachKindWithTheContainersLookAndKind6MakesNothing) {
    ui::CPanel page("Page", 0xD000);
    kvtest::CloseOnGui pageCloser(page);
    const ui::ControlLayout layout{10, 40, 100, 30};
    // The check is left empty for kinds that make nothing, so it may be called only when `made` is
    // true.
    struct Case {
        uint32_t kind;
        bool made;
        std::function<bool(ui::CControl*)> isRight;
    };
    const Case cases[] = {
        {0, true, [](ui::CControl* c) { return dynamic_cast<ui::CEdit*>(c) && c->FontId() == 70; }},
        {1, true, [](ui::CControl* c) { return dynamic_cast<ui::CLabel*>(c) != nullptr; }},
        {2, true, [](ui::CControl* c) { return dynamic_cast<ui::CButton*>(c) != nullptr; }},
        {3, true,
         [](ui::CControl* c) {
             // Kinds 2 and 3 are both CButton; the preset icon is what sets kind 3 apart.
             auto* b = dynamic_cast<ui::CButton*>(c);
             return b && b->IconName() == "IDI_CHECKOFF";
         }},
        {4, true, [](ui::CControl* c) { return dynamic_cast<ui::CDropBox*>(c) && c->FontId() == 70; }},
        {5, true, [](ui::CControl* c) { return dynamic_cast<ui::CDropList*>(c) && c->FontId() == 70; }},
        {6, false, {}},
        {7, true, [](ui::CControl* c) { return dynamic_cast<ui::CTabbedPanel*>(c) != nullptr; }},
        {8, true, [](ui::CControl* c) { return dynamic_cast<ui::CPreview*>(c) != nullptr; }},
        {9, false, {}},
        {0xFFFFFFFF, false, {}},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ui::CControl* made = page.CreateControl(c.kind, ++id, "Text", layout, true, 70, nullptr, nullptr);
        ASSERT_EQ(made != nullptr, c.made);
        // For a kind that makes nothing this expects null, so a failed creation leaves no entry
        // under its id.
        EXPECT_EQ(page.FindControl(id), made);
        // The remaining checks need a control, and calling an empty std::function would throw.
        if (!made) continue;
        EXPECT_TRUE(c.isRight(made));
        EXPECT_EQ(made->CommandId(), id);
        EXPECT_EQ(made->Text(), "Text");
        // The call names no colours, so both come from the container.
        EXPECT_EQ(made->BackgroundColorId(), 21);
        EXPECT_EQ(made->HighlightColorId(), 21);
        ui::ControlLayout kept;
        made->GetLayout(kept);
        EXPECT_EQ(kept, layout);
        EXPECT_EQ(made->Handle(), pui::kNoWindow);  // windows come with ShowControl
    }
    // Eleven kinds were tried and three made nothing, which leaves eight.
    EXPECT_EQ(page.Controls().size(), 8u);
    // Id 0 would put a control in the unnamed list, so that list is checked as well, this time
    // with a label and a suffix asked for.
    EXPECT_EQ(page.CreateControl(6, 0, "", layout, true, 72, "Label", "Suffix"), nullptr);
    EXPECT_TRUE(page.UnnamedControls().empty());
}

TEST_P(ControlParentTest, TheHeadlineRunStopsAtTheFirstGap) {
    ui::CPanel page("Page", 0xD000);
    kvtest::CloseOnGui pageCloser(page);
    // Each entry is kind, text, id and layout. The ids 8192 and 8193 follow each other, 8194 is
    // absent, and so 8195 is outside the headline run although it is a label too.
    page.SetTemplates({{1, "Title", 8192, {12, 12, 300, 24}},
                       {1, "Second", 8193, {12, 40, 300, 24}},
                       {1, "Apart", 8195, {12, 70, 300, 24}},
                       {2, "OK", 1, {12, 100, 120, 32}},
                       {1, "Unnamed", 0, {12, 140, 120, 20}}});
    page.CreateControls();
    // Members of the run get the headline font and colour; the selected text colour is set along
    // with the normal one.
    for (const int id : {8192, 8193}) {
        EXPECT_EQ(page.FindControl(id)->FontId(), 73) << id;
        EXPECT_EQ(page.FindControl(id)->TextColorId(), 26) << id;
        EXPECT_EQ(page.FindControl(id)->SelectedTextColorId(), 26) << id;
    }
    EXPECT_EQ(page.FindControl(8195)->FontId(), 68);  // a label keeps its own font
    EXPECT_NE(page.FindControl(8195)->TextColorId(), 26);
    EXPECT_EQ(page.FindControl(1)->FontId(), 68);  // buttons ignore the given font
    // An entry with id 0 cannot be looked up by id, so it is kept in a separate list.
    ASSERT_EQ(page.UnnamedControls().size(), 1u);
    EXPECT_EQ(page.UnnamedControls()[0]->Text(), "Unnamed");
}

TEST_P(ControlParentTest, ShowingMakesWindowsOnceAtTheScaledLayoutWithLabelAndSuffix) {
    ui::CPanel page("Page", 0xD000);
    kvtest::CloseOnGui pageCloser(page);
    // The label and suffix texts make two further controls that belong to the edit and are placed
    // from its layout.
    ui::CControl* edit = page.CreateControl(0, 21, "5", {20, 60, 100, 30}, true, 72, "Width", "px");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->LabelControl(), nullptr);
    EXPECT_EQ(edit->LabelControl()->FontId(), 68);
    OnGui([&] { EXPECT_TRUE(page.ShowControls()); });  // the page has no window yet: nothing made
    EXPECT_EQ(edit->Handle(), pui::kNoWindow);
    OnGui([&] {
        ASSERT_TRUE(page.Create(host_.Handle(), {0, 0, 400, 300}));
        EXPECT_TRUE(page.ShowControls());
    });
    const ui::WindowHandle first = edit->Handle();
    ASSERT_NE(first, pui::kNoWindow);
    // Create was given pixels for the page, but a control's layout is in unscaled units and is
    // scaled when its window is made.
    EXPECT_EQ(BoundsOf(*edit), (pui::Rect{Scaled(20), Scaled(60), Scaled(100), Scaled(30)}));
    // The label is 16 high and ends 6 above the edit: 60 - 6 - 16 = 38. It shares the edit's left
    // side and width.
    EXPECT_EQ(BoundsOf(*edit->LabelControl()), (pui::Rect{Scaled(20), Scaled(38), Scaled(100), Scaled(16)}));
    // The suffix starts 6 past the right side, 20 + 100 + 6 = 126, and is centred on the edit's
    // height: 60 + (30 - 16) / 2 = 67.
    EXPECT_EQ(BoundsOf(*edit->SuffixControl()), (pui::Rect{Scaled(126), Scaled(67), Scaled(100), Scaled(16)}));
    OnGui([&] {
        EXPECT_TRUE(page.ShowControl(edit));
        EXPECT_TRUE(pui::IsWindowVisible(edit->LabelControl()->Handle()));
    });
    // Showing a control again keeps its window and does not make a second one.
    EXPECT_EQ(edit->Handle(), first);
    OnGui([&] { EXPECT_FALSE(page.ShowControl(nullptr)); });
}

TEST_P(ControlParentTest, LookUpsOfAbsentIdsAnswerFalseOrNullAndChangeNothing) {
    ui::CPanel page("Page", 0xD000);
    kvtest::CloseOnGui pageCloser(page);
    page.CreateControl(1, 30, "Here", {0, 0, 50, 20}, true, 72, nullptr, nullptr);
    // Starts with some text to prove that a failed look-up empties the string and does not leave
    // the old value in it.
    std::string text = "left over";
    EXPECT_FALSE(page.GetControlText(31, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(page.SetControlText(31, "x"));
    EXPECT_FALSE(page.SetControlItems(31, {{"a", "1"}}));
    EXPECT_FALSE(page.DeleteControl(31));
    EXPECT_EQ(page.FindControl(31), nullptr);
    EXPECT_EQ(page.SetControl(31, nullptr), nullptr);
    // Control 30 has not been shown, so its own handle is kNoWindow as well. The search must not
    // take that for a match.
    EXPECT_EQ(page.FindControlByWindow(pui::kNoWindow), nullptr);
    EXPECT_TRUE(page.SetControlText(30, "There"));
    EXPECT_TRUE(page.GetControlText(30, text));
    EXPECT_EQ(text, "There");
    // The calls with id 31, SetControl with null among them, must not have added an entry on the
    // way.
    EXPECT_EQ(page.Controls().size(), 1u);
    EXPECT_TRUE(page.DeleteControl(30));
    EXPECT_TRUE(page.Controls().empty());
}

TEST_P(ControlParentTest, AControlDisplacedUnderItsIdKeepsItsWindowAndNullHandsTheEntryBack) {
    ui::CPanel page("Page", 0xD000);
    kvtest::CloseOnGui pageCloser(page);
    OnGui([&] { ASSERT_TRUE(page.Create(host_.Handle(), {0, 0, 400, 300})); });
    ui::CControl* first = page.CreateControl(2, 40, "First", {0, 0, 80, 30}, true, 72, nullptr, nullptr);
    OnGui([&] { page.ShowControls(); });
    // Uses id 40 again while the first button is on screen. The look-up then finds the second, but
    // the first is kept alive, so its pointer may still be used below.
    ui::CControl* second = page.CreateControl(2, 40, "Second", {0, 40, 80, 30}, true, 72, nullptr, nullptr);
    EXPECT_EQ(page.FindControl(40), second);
    OnGui([&] { EXPECT_TRUE(pui::IsWindow(first->Handle())); });
    // Passing null removes the entry and hands its control to the caller, who owns it from here
    // on.
    std::unique_ptr<ui::CControl> back = page.SetControl(40, nullptr);
    EXPECT_EQ(back.get(), second);
    EXPECT_EQ(page.FindControl(40), nullptr);
    // Without this the control would be destroyed at the end of the test body, on the test thread.
    OnGui([&] { back.reset(); });
}

// ControlParentTest is another name for ContainerTest. The separate names let the three groups
// share one fixture and still be instantiated and reported on their own.
INSTANTIATE_TEST_SUITE_P(Scales, ControlParentTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

using TabbedPanelTest = ContainerTest;

// A panel at (0, 0) of 600 x 400 (96-DPI units) on the host, with pages 0xD000 to 0xD002.
std::unique_ptr<ui::CTabbedPanel> MakePanel(int pages) {
    // Nothing here makes a window. The caller creates the panel, with bounds in pixels, and the
    // pages and tabs get their windows then.
    auto panel = std::make_unique<ui::CTabbedPanel>();
    panel->SetText("Canvas Effects");
    panel->SetLayout({0, 0, 600, 400});
    for (int i = 0; i < pages; ++i)
        panel->AddPage(std::make_unique<ui::CPanel>("Page " + std::to_string(i), ui::kFirstPageId + i));
    return panel;
}

TEST_P(TabbedPanelTest, TheFirstPageShowsFirstAndATabClickReportsBeforeItSwitches) {
    auto panel = MakePanel(3);
    OnGui([&] { ASSERT_TRUE(panel->Create(host_.Handle(), {0, 0, Scaled(600), Scaled(400)}));
        panel->Show(true);  // as its container does
    });
    const auto& pages = panel->Pages();
    const auto& tabs = panel->Tabs();
    ASSERT_EQ(tabs.size(), 3u);
    OnGui([&] {
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pui::IsWindowVisible(pages[i]->Handle()), i == 0) << i;
            EXPECT_EQ(tabs[i]->IsSelected(), i == 0) << i;
            // A tab sends its page's id as its command, so the panel can tell from the id which
            // page to show.
            EXPECT_EQ(tabs[i]->CommandId(), ui::kFirstPageId + static_cast<int>(i));
            EXPECT_EQ(tabs[i]->Text(), "Page " + std::to_string(i));
            EXPECT_EQ(tabs[i]->BackgroundColorId(), 24);
            EXPECT_EQ(tabs[i]->HighlightColorId(), panel->BackgroundColorId());
        }
        EXPECT_EQ(pages[0]->BackgroundColorId(), panel->BackgroundColorId());
    });
    const ui::ThemeSize tab = panel->GetTabSize();
    // The tab column is 200 wide and each tab 32 high, in unscaled units. The pages take the rest
    // of the width: at 100 they start at x = 200 and are 400 wide.
    EXPECT_EQ(tab, (ui::ThemeSize{Scaled(200), Scaled(32)}));
    EXPECT_EQ(BoundsOf(*pages[1]), (pui::Rect{tab.cx, 0, Scaled(600) - tab.cx, Scaled(400)}));
    // The tabs start 72 down and follow without a gap, so at 100 the third one is at y = 72 + 2 *
    // 32 = 136.
    EXPECT_EQ(BoundsOf(*tabs[2]), (pui::Rect{0, Scaled(72) + 2 * tab.cy, tab.cx, tab.cy}));
    EXPECT_EQ(panel->TabArea(), (ui::ThemeSize{Scaled(200), Scaled(400)}));

    // Starts as true, so the check below also fails if the callback never runs.
    bool thirdShownAtReport = true;
    host_.onMessage = [&] { thirdShownAtReport = pui::IsWindowVisible(pages[2]->Handle()); };
    OnGui([&] { kvtest::MouseClick(tabs[2]->Handle(), {10, 10}); });
    // One message only: the tab's own command ends in the panel, and the parent hears of the
    // change through WM_PANEL_CHANGED.
    ASSERT_EQ(host_.seen.size(), 1u);
    EXPECT_EQ(host_.seen[0].message, ui::WM_PANEL_CHANGED);
    EXPECT_EQ(host_.seen[0].wParam, 0u);
    EXPECT_EQ(host_.seen[0].lParam, 0);
    EXPECT_FALSE(thirdShownAtReport);
    OnGui([&] {
        EXPECT_TRUE(pui::IsWindowVisible(pages[2]->Handle()));
        EXPECT_FALSE(pui::IsWindowVisible(pages[0]->Handle()));
        EXPECT_TRUE(tabs[2]->IsSelected());
        EXPECT_FALSE(tabs[0]->IsSelected());
    });
    kvtest::KeepPng(kvtest::GrabWindow(panel->Handle()), "tabbed_panel_" + std::to_string(GetParam()));
}

TEST_P(TabbedPanelTest, OtherCommandsAndPagesReportsGoOnToTheParent) {
    auto panel = MakePanel(2);
    OnGui([&] { ASSERT_TRUE(panel->Create(host_.Handle(), {0, 0, Scaled(600), Scaled(400)}));
        panel->Show(true);  // as its container does
    });
    const ui::WindowHandle from = panel->Pages()[0]->Handle();
    OnGui([&] {
        // The ids are one past each end of the page range, so the panel must not take them for tab
        // clicks. They have to arrive with the id, notify code and source window unchanged.
        ui::SendCommand(panel->Handle(), ui::kLastPageId + 1, 5, from);
        ui::SendCommand(panel->Handle(), ui::kFirstPageId - 1, 6, from);
        // The host answers 0, so the 1 seen here is given on the way up and does not say what the
        // parent answered.
        EXPECT_EQ(pui::SendMessage(from, ui::WM_PANEL_CHANGED, 7, 8), 1);  // the page passes it up
    });
    ASSERT_EQ(host_.seen.size(), 3u);
    EXPECT_EQ(host_.seen[0].message, pui::WM_COMMAND);
    EXPECT_EQ(host_.seen[0].wParam, pui::MakeWParam(ui::kLastPageId + 1, 5));
    EXPECT_EQ(host_.seen[0].lParam, static_cast<pui::LParam>(from));
    EXPECT_EQ(host_.seen[1].wParam, pui::MakeWParam(ui::kFirstPageId - 1, 6));
    EXPECT_EQ(host_.seen[2].message, ui::WM_PANEL_CHANGED);
    EXPECT_EQ(host_.seen[2].wParam, 7u);
    EXPECT_EQ(host_.seen[2].lParam, 8);
    // None of the forwarded messages may have switched the page.
    OnGui([&] { EXPECT_TRUE(pui::IsWindowVisible(panel->Pages()[0]->Handle())); });
}

TEST_P(TabbedPanelTest, WithoutPagesNoTabsAndTheStripStyleAndExtraControls) {
    auto panel = MakePanel(0);
    // This flag turns the tab area from a column of 200 x 400 into a strip of the full width, 600
    // x 32, even when there are no pages.
    panel->SetStyleFlags(0x1);
    auto reset = std::make_unique<ui::CButton>(37018);
    reset->SetLayout({5, 5, 20, 20});
    // The pointer is kept for the checks, because ownership moves to the panel on the next line.
    ui::CButton* extra = reset.get();
    panel->AddExtraControl(std::move(reset));
    OnGui([&] { ASSERT_TRUE(panel->Create(host_.Handle(), {0, 0, Scaled(600), Scaled(400)}));
        panel->Show(true);  // as its container does
    });
    EXPECT_TRUE(panel->Tabs().empty());
    EXPECT_EQ(panel->TabArea(), (ui::ThemeSize{Scaled(600), Scaled(32)}));
    EXPECT_EQ(BoundsOf(*extra), (pui::Rect{5, 5, 20, 20}));  // pixels, not scaled
    OnGui([&] { EXPECT_TRUE(pui::IsWindowVisible(extra->Handle())); });
    EXPECT_TRUE(host_.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, TabbedPanelTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

using ControlBarTest = ContainerTest;

TEST_P(ControlBarTest, ControlsLineUpLeftToRightAndTheBarWidens) {
    ui::CControlBar bar;
    kvtest::CloseOnGui barCloser(bar);
    OnGui([&] {
        // The bar starts with width 0 and grows as controls are added, while its position and
        // height stay as given.
        ASSERT_TRUE(bar.Create(rig_.Parent(), {10, 20, 0, Scaled(36)}));
        EXPECT_EQ(pui::GetWindowText(bar.Handle()), "ControlBar");
        bar.AddButton(36900, "IDI_LAYER_UP", nullptr);
        bar.AddButton(36901, nullptr, nullptr);
        bar.AddDropList(36902, {"25 %", "50 %", "100 %"}, 80, 30);
    });
    // Each measure is scaled by itself and then added up, as cut-off fractions could otherwise
    // shift the result by a pixel.
    const int six = Scaled(6), four = Scaled(4), side = Scaled(24);
    const auto& controls = bar.Controls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(BoundsOf(*controls[0]), (pui::Rect{six, six, side, side}));
    EXPECT_EQ(BoundsOf(*controls[1]), (pui::Rect{six + four + side, six, side, side}));
    // At 100 the list starts at 6 + 2 * (4 + 24) = 62.
    const int listX = six + 2 * (four + side);
    EXPECT_EQ(BoundsOf(*controls[2])->x, listX);
    // The list's width of 80 is in pixels and is not scaled, and 6 units are left free at the
    // right end: at 100 the bar is 62 + 80 + 6 = 148 wide.
    EXPECT_EQ(BoundsOf(bar), (pui::Rect{10, 20, listX + 80 + six, Scaled(36)}));
    OnGui([&] { EXPECT_EQ(pui::SendMessage(controls[2]->Handle(), pui::CB_GETCOUNT, 0, 0), 3); });
    auto* button = dynamic_cast<ui::CButton*>(controls[0].get());
    EXPECT_EQ(button->IconName(), "IDI_LAYER_UP");
    EXPECT_EQ(button->BackgroundColorId(), bar.BackgroundColorId());

    // Buttons are checked by id, and the others keep their state.
    OnGui([&] { bar.SetButtonChecked(36901, true); });
    EXPECT_TRUE(controls[1]->IsChecked());
    EXPECT_FALSE(controls[0]->IsChecked());
    OnGui([&] { bar.SetButtonChecked(1, true); });  // no such button: nothing
}

TEST_P(ControlBarTest, AButtonWithAMenuOpensItAndTheMenusCommandsAreForwarded) {
    ui::CControlBar bar;
    kvtest::CloseOnGui barCloser(bar);
    const std::vector<ui::BarMenuEntry> entries = {
        {ui::kBarMenuHeader, "Layer", ""}, {36910, "Rename", "IDI_LAYER_EDIT"}, {ui::kBarMenuSeparator, "", ""},
        {36911, "Delete", "IDI_LAYER_DELETE"}};
    OnGui([&] {
        ASSERT_TRUE(bar.Create(rig_.Parent(), {10, 20, 0, Scaled(36)}));
        bar.Show(true);
        bar.AddButton(36900, "IDI_LAYER_UP", nullptr);
        bar.AddButton(36901, "IDI_LAYER_MENU", &entries);
    });
    auto* menuButton = dynamic_cast<ui::CButton*>(bar.Controls()[1].get());
    ASSERT_EQ(menuButton->Menu().RowCount(), 4u);
    // The bar owns the menu rows, so a chosen row reports to the bar, which passes the command to
    // its own parent.
    EXPECT_EQ(menuButton->Menu().Row(1).Owner(), bar.Handle());

    OnGui([&] { kvtest::MouseClick(bar.Controls()[0]->Handle(), {5, 5}); });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, 36900);
    // The forwarded command still names the button as its source, not the bar.
    EXPECT_EQ(rig_.Commands()[0].control, bar.Controls()[0]->Handle());

    OnGui([&] {
        kvtest::MouseClick(menuButton->Handle(), {5, 5});
        EXPECT_TRUE(pui::IsWindowVisible(menuButton->Menu().Handle()));
    });
    EXPECT_EQ(rig_.Commands().size(), 1u);  // the menu opened instead

    const int row = Scaled(32);
    // Header and separator take a full row each, so "Delete" is row 3. Its middle at 100 is y = 3
    // * 32 + 16 = 112.
    const pui::Point deleteRow{Scaled(100), 3 * row + row / 2};
    OnGui([&] {
        kvtest::MouseMove(menuButton->Menu().Handle(), deleteRow);
        kvtest::MouseClick(menuButton->Menu().Handle(), deleteRow);
    });
    // The command of a menu row may still be queued when the click returns, so the queue is
    // emptied before counting.
    kvtest::FlushGuiQueue();
    ASSERT_EQ(rig_.Commands().size(), 2u);
    EXPECT_EQ(rig_.Commands()[1].id, 36911);
    EXPECT_EQ(rig_.Commands()[1].control, menuButton->Menu().Handle());

    // Id 0 is what a disabled button reports, so a click on one must end in the bar and not reach
    // the parent.
    OnGui([&] { ui::SendCommand(bar.Handle(), 0, 0, bar.Controls()[0]->Handle()); });
    EXPECT_EQ(rig_.Commands().size(), 2u);  // id 0 is ignored
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlBarTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
