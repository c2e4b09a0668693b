// The settings dialog over the running main window, the core's options answered by FakeOptions:
// what the General page shows and writes back on every confirmation (and what that does to the
// canvases), checks that only their own buttons toggle, the folder pages writing only a changed
// folder, every way out without writing, a core answer that leaves keys out, and "Settings..."
// in the top bar's menu.
#include <gtest/gtest.h>

#include "base/option_entry.h"
#include "base/protocol/codes.h"
#include "tests/tools/fake_options.h"
#include "tests/view/dialogs/pick_dialog_fixture.h"
#include "view/dialogs/dlg_settings.h"
#include "view/dialogs/panel_general.h"
#include "view/dialogs/panel_output_folder.h"
#include "view/mainwindow/top_bar.h"
#include "view/tabbed_panel.h"

namespace {

namespace pui = platform::ui;
using kvtest::FakeCanvas;
using kvtest::OnGui;
using ui::CDlgSettings;

class SettingsDialogTest : public kvtest::PickDialogTest {
protected:
    // Pages are found by their command id, not by their place among the tabs. An unknown id
    // throws, so the test fails there and does not go on with a wrong page.
    static ui::CPanel& Page(CDlgSettings& dialog, int pageId) {
        for (const auto& page : dialog.Tabs()->Pages())
            if (page->CommandId() == pageId) return *page;
        throw std::runtime_error("no such page");
    }
    static std::string Text(const ui::CControlParent& page, int id) {
        std::string text;
        page.GetControlText(id, text);
        return text;
    }
    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, pui::kNoWindow);
    }
    static bool Checked(const ui::CControlParent& page, int id) { return page.FindControl(id)->IsChecked(); }
    static void Click(const ui::CControl& control) { kvtest::MouseClick(control.Handle(), {4, 4}); }
    // One entry for each list sent since the last ClearCalls(), in sending order: the General list
    // first, then that of a changed folder.
    std::vector<OptionList> Written() const { return Records<OptionList>(kestrava::CMD_SET_OPTIONS); }

    // Answers the option commands on the base fixture's core_. Its canvases, flags and named
    // values are what the dialog reads, and they change with what it writes.
    kvtest::FakeOptions options_{core_};
};

// Saving sends what the controls show, changed or not, and the core applies it to all canvases. In
// the first case only the first canvas is shown as 1280x720 at 30, yet the second goes from
// 640x360 at 60 to the same values.
TEST_F(SettingsDialogTest, GeneralShowsTheCoresValuesAndEveryConfirmationWritesThemAllTable) {
    struct Case {
        const char* name;
        std::vector<FakeCanvas> canvases;
        // Bit 1 is autosave, 2 is snapping to edges and 4 is proportional sizing. So 1 | 4 is
        // written as autosave "1", snapedges "0" and propsize "1".
        uint32_t flags;
        const char* shownSize;
        const char* shownRate;
        const char* chosenSize;  // null: left as shown
        // Compared with its order. A size that matches no item is left out altogether, so the
        // canvas of 1366x768 keeps its size while its frame rate is still written.
        OptionList written;
        std::vector<FakeCanvas> after;
    } cases[] = {
        {"unchanged, the first scene's values", {{1280, 720, 30}, {640, 360, 60}}, 1 | 4, "1280x720", "30", nullptr,
         {{"canvas_res", "1280x720"}, {"canvas_fps", "30"}, {"autosave", "1"}, {"snapedges", "0"}, {"propsize", "1"}},
         {{1280, 720, 30}, {1280, 720, 30}}},
        {"29.97 fps is listed as 25 and set everywhere", {{1920, 1080, 29.97f}}, 2, "1920x1080", "25", nullptr,
         {{"canvas_res", "1920x1080"}, {"canvas_fps", "25"}, {"autosave", "0"}, {"snapedges", "1"}, {"propsize", "0"}},
         {{1920, 1080, 25}}},
        {"no scene", {}, 0, "1280x720", "30", nullptr,
         {{"canvas_res", "1280x720"}, {"canvas_fps", "30"}, {"autosave", "0"}, {"snapedges", "0"}, {"propsize", "0"}},
         {}},
        {"a chosen size resizes every canvas", {{1280, 720, 60}, {1920, 1080, 60}}, 7, "1280x720", "60", "1920x1080",
         {{"canvas_res", "1920x1080"}, {"canvas_fps", "60"}, {"autosave", "1"}, {"snapedges", "1"}, {"propsize", "1"}},
         {{1920, 1080, 60}, {1920, 1080, 60}}},
        {"a size no item matches shows nothing and is not written", {{1366, 768, 50}}, 0, "", "50", nullptr,
         {{"canvas_fps", "50"}, {"autosave", "0"}, {"snapedges", "0"}, {"propsize", "0"}},
         {{1366, 768, 50}}},
    };
    for (const Case& c : cases) {
        options_.canvases = c.canvases;
        options_.flags = c.flags;
        options_.named.clear();  // a stored size the list does not carry would be applied again
        // The calls of the previous case would otherwise be counted as lists written in this one.
        core_.ClearCalls();
        auto& dialog = Open<CDlgSettings>();
        OnGui([&] {
            ui::CPanel& general = Page(dialog, ui::kGeneralPageId);
            EXPECT_EQ(Text(general, ui::kCanvasSizeList), c.shownSize) << c.name;
            EXPECT_EQ(Text(general, ui::kFrameRateList), c.shownRate) << c.name;
            EXPECT_EQ(Checked(general, ui::kAutosaveCheck), (c.flags & 1) != 0) << c.name;
            EXPECT_EQ(Checked(general, ui::kSnapEdgesCheck), (c.flags & 2) != 0) << c.name;
            EXPECT_EQ(Checked(general, ui::kProportionalCheck), (c.flags & 4) != 0) << c.name;
            if (c.chosenSize) general.SetControlText(ui::kCanvasSizeList, c.chosenSize);
            Press(dialog, 1);
        });
        EXPECT_EQ(Result(), ui::kDialogOk) << c.name;
        ASSERT_EQ(Written().size(), 1u) << c.name << ": the General list alone, no folder";
        EXPECT_EQ(Written()[0], c.written) << c.name;
        EXPECT_EQ(options_.canvases, c.after) << c.name;
        EXPECT_EQ(options_.flags, c.flags) << c.name;
    }
}

// The General page does not compare with what it was given: a second run that changes nothing
// still sends the same list.
TEST_F(SettingsDialogTest, ConfirmingTwiceWritesTheListTwice) {
    options_.canvases = {{848, 480, 24}};
    for (int run = 0; run < 2; ++run) {
        auto& dialog = Open<CDlgSettings>();
        OnGui([&] { Press(dialog, 1); });
        EXPECT_EQ(Result(), ui::kDialogOk);
    }
    const auto written = Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[1][0], (OptionEntry{"canvas_res", "848x480"}));
}

TEST_F(SettingsDialogTest, ChecksToggleOnlyByTheirOwnButtons) {
    options_.flags = 2;
    auto& dialog = Open<CDlgSettings>();
    OnGui([&] {
        ui::CPanel& general = Page(dialog, ui::kGeneralPageId);
        // The labels beside the checks are the controls without an id. Clicking each of them must
        // leave the checks as they are.
        for (const auto& label : general.UnnamedControls()) Click(*label);
        EXPECT_TRUE(Checked(general, ui::kSnapEdgesCheck));
        Click(*general.FindControl(ui::kSnapEdgesCheck));
        EXPECT_FALSE(Checked(general, ui::kSnapEdgesCheck));
        Click(*general.FindControl(ui::kAutosaveCheck));
        Click(*general.FindControl(ui::kAutosaveCheck));
        Click(*general.FindControl(ui::kProportionalCheck));
        EXPECT_FALSE(Checked(general, ui::kAutosaveCheck));
        EXPECT_TRUE(Checked(general, ui::kProportionalCheck));
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    // Snapping was switched off, autosave switched on and off again, and proportional sizing
    // switched on, which leaves bit 4 alone.
    EXPECT_EQ(options_.flags, 4u);
}

// Choosing the folder that is already stored counts as no change, just like cancelling the
// chooser. A key that was never set and one stored as empty both show an empty field.
TEST_F(SettingsDialogTest, FolderPagesWriteOnlyAChangedFolderTable) {
    struct Case {
        int pageId;
        const char* key;
        const char* stored;  // null: never set
        const char* picked;  // "": the chooser is cancelled
        const char* shownAfter;
        bool written;
    } cases[] = {
        {ui::kSnapshotsPageId, "snap_path", "/home/u/Pictures/Kestrava", "", "/home/u/Pictures/Kestrava", false},
        {ui::kSnapshotsPageId, "snap_path", "/home/u/Pictures/Kestrava", "/tmp/shots", "/tmp/shots", true},
        {ui::kSnapshotsPageId, "snap_path", "/home/u/Pictures/Kestrava", "/home/u/Pictures/Kestrava",
         "/home/u/Pictures/Kestrava", false},
        {ui::kRecordingsPageId, "rec_path", "/home/u/Videos/Kestrava", "/srv/rec", "/srv/rec", true},
        {ui::kRecordingsPageId, "rec_path", nullptr, "", "", false},
        {ui::kRecordingsPageId, "rec_path", "", "/srv/rec", "/srv/rec", true},
    };
    for (const Case& c : cases) {
        options_.named.clear();
        if (c.stored) options_.named[c.key] = c.stored;
        choosers_.QueueFolder(c.picked);
        core_.ClearCalls();
        auto& dialog = Open<CDlgSettings>();
        OnGui([&] {
            ui::CPanel& page = Page(dialog, c.pageId);
            // Read before the page is selected: the folder pages are filled when the dialog opens,
            // not when their tab is first shown.
            EXPECT_EQ(Text(page, ui::kFolderField), c.stored ? c.stored : "") << c.key << " " << c.picked;
            dialog.Tabs()->SelectPage(c.pageId);
            Click(*page.FindControl(ui::kChooseFolderButton));
            EXPECT_EQ(Text(page, ui::kFolderField), c.shownAfter) << c.key << " " << c.picked;
            Press(dialog, 1);
        });
        EXPECT_EQ(Result(), ui::kDialogOk);
        const auto written = Written();
        // The General list goes out in any case, so an unchanged folder still leaves one list. A
        // changed folder adds a second one that holds its key alone.
        ASSERT_EQ(written.size(), c.written ? 2u : 1u) << c.key << " " << c.picked;
        if (c.written) {
            EXPECT_EQ(written[1], (OptionList{{c.key, c.picked}}));
        }
        // The key is looked for with count() first, because operator[] would add it and make a
        // folder that was never set look like an empty one.
        EXPECT_EQ(options_.named.count(c.key) ? options_.named[c.key] : "(none)",
                  c.written ? c.picked : (c.stored ? c.stored : "(none)"));
    }
    const auto requests = choosers_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().kind, pui::ScriptedChoosers::Kind::kFolder);
}

TEST_F(SettingsDialogTest, EveryWayOutButSaveWritesNothing) {
    const std::function<void(CDlgSettings&)> ways[] = {
        [](CDlgSettings& dialog) { Press(dialog, 2); },
        [](CDlgSettings& dialog) { kvtest::MouseClick(dialog.CloseButton().Handle(), {4, 4}); },
        [](CDlgSettings& dialog) { pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); },
    };
    options_.canvases = {{1280, 720, 30}};
    options_.named["snap_path"] = "/home/u/Pictures/Kestrava";
    for (const auto& leave : ways) {
        // Queued anew for each way out, since each run opens the chooser once.
        choosers_.QueueFolder("/tmp/elsewhere");
        core_.ClearCalls();
        auto& dialog = Open<CDlgSettings>();
        OnGui([&] {
            // The size, a check and a folder are all changed before leaving, so both the General
            // page and a folder page have something they could wrongly write.
            Page(dialog, ui::kGeneralPageId).SetControlText(ui::kCanvasSizeList, "3840x2160");
            Click(*Page(dialog, ui::kGeneralPageId).FindControl(ui::kAutosaveCheck));
            Click(*Page(dialog, ui::kSnapshotsPageId).FindControl(ui::kChooseFolderButton));
            leave(dialog);
        });
        EXPECT_NE(Result(), ui::kDialogOk);
        EXPECT_TRUE(Written().empty());
    }
    EXPECT_EQ(options_.canvases, (std::vector<FakeCanvas>{{1280, 720, 30}}));
    EXPECT_EQ(options_.named["snap_path"], "/home/u/Pictures/Kestrava");
    // This test sets no flags, so a 0 here shows that the autosave click did not reach the core.
    EXPECT_EQ(options_.flags, 0u);
}

// The dialog asks with a list of keys, and this answer cuts the list down to "propsize" with the
// value "1". Controls whose keys are gone keep their state from when the page was built.
TEST_F(SettingsDialogTest, KeysTheCoreLeavesOutLeaveTheirControlsAsTheyWere) {
    core_.OnCommand<OptionList>(kestrava::CMD_GET_OPTIONS, [](OptionList& list) {
        std::erase_if(list, [](const OptionEntry& entry) { return entry.key != "propsize"; });
        for (OptionEntry& entry : list) entry.value = "1";
        return 1;
    });
    auto& dialog = Open<CDlgSettings>();
    OnGui([&] {
        ui::CPanel& general = Page(dialog, ui::kGeneralPageId);
        // The lists keep what their filling chose: the first item.
        EXPECT_EQ(Text(general, ui::kCanvasSizeList), "640x360");
        EXPECT_EQ(Text(general, ui::kFrameRateList), "24");
        EXPECT_FALSE(Checked(general, ui::kAutosaveCheck));
        EXPECT_TRUE(Checked(general, ui::kProportionalCheck));
        EXPECT_EQ(Text(Page(dialog, ui::kRecordingsPageId), ui::kFolderField), "");
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    // Saving still writes all five General values, the ones without an answer included. The empty
    // recordings folder was not changed and is not sent.
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_EQ(Written()[0], (OptionList{{"canvas_res", "640x360"},
                                        {"canvas_fps", "24"},
                                        {"autosave", "0"},
                                        {"snapedges", "0"},
                                        {"propsize", "1"}}));
}

TEST_F(SettingsDialogTest, TheTopBarsSettingsRowRunsTheDialogModally) {
    options_.canvases = {{960, 540, 50}};
    // Posted because the command returns only after the dialog has closed. Run through OnGui it
    // would keep the test from ever reaching the dialog.
    pui::PostToGuiThread([this] {
        ui::SendCommand(Main().TopBar().Handle(), static_cast<uint32_t>(ui::kCmdSettings), 0, pui::kNoWindow);
    });
    kvtest::FlushGuiQueue();
    ui::CDialog* running = nullptr;
    OnGui([&] { running = ui::CDialog::InnermostModal(); });
    // Stops the test here if another dialog or none is running, so that the static_cast below
    // holds.
    ASSERT_NE(dynamic_cast<CDlgSettings*>(running), nullptr);
    EXPECT_FALSE(MainEnabled());
    OnGui([&] {
        EXPECT_EQ(Text(Page(*static_cast<CDlgSettings*>(running), ui::kGeneralPageId), ui::kCanvasSizeList), "960x540");
        Press(*running, 1);
    });
    // The dialog ends on the GUI thread after the press. Flushing lets its run return and enable
    // the main window again before both are checked.
    kvtest::FlushGuiQueue();
    OnGui([&] { EXPECT_EQ(ui::CDialog::InnermostModal(), nullptr); });
    EXPECT_TRUE(MainEnabled());
    ASSERT_EQ(Written().size(), 1u);
    // The second entry of the General list is the frame rate, here the 50 of the single canvas.
    EXPECT_EQ(Written()[0][1], (OptionEntry{"canvas_fps", "50"}));
}

}  // namespace
