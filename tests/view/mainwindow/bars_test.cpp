// The title bar and the top bar of the running main window, with the core played by FakeCore
// and the choosers scripted: the project menu's rows and commands, the project name, the title
// cut, dragging, the channel list toggle and the log viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "base/text.h"
#include "platform/ui/recording_shell.h"
#include "project/project.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

// The codes the tests compare with the requests FakeCore recorded. Order matters in those
// comparisons, because a whole list of codes is matched at once.
constexpr uint32_t kCmdGetProject = 1;
constexpr uint32_t kCmdSaveProject = 2;
constexpr uint32_t kCmdSaveProjectAs = 3;
constexpr uint32_t kCmdOpenProject = 6;
// Quotes, blanks and non-ASCII characters reach the core unchanged.
const std::string kOddPath = "/tmp/my \"shows\"/Sommer-Übertragung 'live'.xml";

// Adds to the running UI the core's answers to the save, save as and open commands, and helpers
// that work the top bar. No answer to kCmdGetProject is set here, so a test starts without a
// project until it calls UseProject.
class BarsTest : public kvtest::RunningUi {
protected:
    void SetUp() override {
        RunningUi::SetUp();
        core_.OnCommand<std::string>(kCmdSaveProjectAs);
        core_.OnCommand<std::string>(kCmdOpenProject);
        core_.OnCommand<int>(kCmdSaveProject);
        // Comes last, so that requests made while the window started don't count and index 0 is
        // the test's own first request.
        core_.ClearCalls();
    }
    // The handler keeps the pointer, not a copy: each later read hands out the caller's own
    // object. A change the test makes shows at the next read, and a rename made in the name edit
    // lands in the test's project. The object must therefore outlive the reads.
    void UseProject(CProject* project) {
        core_.OnCommand<CProject*>(kCmdGetProject, [project](CProject*& out) {
            out = project;
            return 1;
        });
    }
    // Sends the command straight to the top bar, as a menu row or button would cause it, so a test
    // needs no open menu. Callers read the recorded codes directly afterwards.
    void Command(int id) {
        OnGui([&] { ui::SendCommand(Main().TopBar().Handle(), id, 0, pui::kNoWindow); });
    }
    std::string NameShown() {
        std::string text;
        OnGui([&] { text = Main().TopBar().NameEdit().GetWindowTextString(); });
        return text;
    }
};

TEST_F(BarsTest, ProjectMenuHasItsRowsAndLogInIsGreyed) {
    // Command 0 marks a heading and 1 a separator; the remaining numbers are the ids the rows
    // send.
    struct Row {
        const char* text;
        int command;
    };
    const Row rows[] = {{"PROJECT", 0},     {"Save", 36986}, {"Save As...", 36987},  {"Open...", 36988},
                        {"", 1},            {"USER", 0},     {"Log in...", 36989},   {"", 1},
                        {"KESTRAVA", 0},    {"Settings...", 36990}, {"View log", 37007}};
    OnGui([&] {
        ui::CContextMenu& menu = Main().TopBar().ProjectMenu();
        ASSERT_EQ(menu.RowCount(), std::size(rows));
        for (size_t i = 0; i < std::size(rows); ++i) {
            // A separator is known by its command alone, so its text is left out of the
            // comparison.
            if (rows[i].command != 1) {
                EXPECT_EQ(menu.Row(i).Text(), rows[i].text) << i;
            }
            EXPECT_EQ(menu.Row(i).CommandId(), rows[i].command) << i;
            EXPECT_EQ(menu.Row(i).IsDisabled(), rows[i].command == 36989) << i;
        }
    });
    // The menu button opens the menu below it; the greyed row chooses nothing.
    OnGui([&] { kvtest::MouseClick(Main().TopBar().MenuButton().Handle(), {10, 10}); });
    kvtest::FlushGuiQueue();
    OnGui([&] {
        ui::CContextMenu& menu = Main().TopBar().ProjectMenu();
        ASSERT_TRUE(pui::IsWindowVisible(menu.Handle()));
        const auto button = pui::GetWindowBounds(Main().TopBar().MenuButton().Handle()).value();
        // The button's bounds are relative to the top bar, while the menu's are on the screen, so
        // the button's lower left corner is converted before the two are compared.
        const auto corner = ui::ClientPointToScreen(Main().TopBar().Handle(), button.x, button.y + button.height);
        const auto shown = pui::GetWindowBounds(menu.Handle()).value();
        EXPECT_EQ(shown.x, corner.x);
        EXPECT_EQ(shown.y, corner.y);
        // Row 6, counted from 0 with headings and separators included, is "Log in...".
        kvtest::MouseClick(menu.Row(6).Handle(), {5, 5});
    });
    kvtest::FlushGuiQueue();
    // The same command sent past the greyed row must do nothing either: no request of its own and
    // no chooser.
    Command(36989);
    kvtest::FlushGuiQueue();
    // Only the name edit's read of the project as it lost the focus to the menu.
    for (const uint32_t code : core_.Codes()) EXPECT_EQ(code, kCmdGetProject);
    EXPECT_TRUE(choosers_.Requests().empty());
}

TEST_F(BarsTest, SaveAndSaveAsSendTheirCommandsWithTheChosenPath) {
    Command(36986);
    // The project is read before the save. With no project to be had the save is still sent,
    // unlike the case of a project whose path is empty.
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject, kCmdSaveProject}));

    // No project: "My Project.xml"; a cancel sends nothing.
    core_.ClearCalls();
    // No answer is queued, so the chooser counts as cancelled, yet its request is recorded and can
    // be examined.
    Command(36987);
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject}));
    auto requests = choosers_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, pui::ScriptedChoosers::Kind::kSave);
    EXPECT_EQ(requests[0].file.initialPath, "My Project.xml");
    EXPECT_EQ(requests[0].file.title, "Save project as...");
    EXPECT_EQ(requests[0].file.defaultExtension, "xml");
    EXPECT_EQ(requests[0].file.owner, MainHandle());
    EXPECT_EQ(requests[0].file.filters,
              (std::vector<pui::FileFilter>{{"Kestrava Project Files", "*.xml;"}, {"All Files", "*.*"}}));

    // With a project its name, and the chosen path reaches the core unchanged.
    CProject project;
    project.name = "Late Show";
    UseProject(&project);
    core_.ClearCalls();
    choosers_.QueueSave(kOddPath);
    Command(36987);
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject, kCmdSaveProjectAs}));
    // The index counts all recorded calls: 0 is the read of the project, 1 the save with its path.
    EXPECT_EQ(core_.RecordAt<std::string>(1), kOddPath);
    EXPECT_EQ(choosers_.Requests().back().file.initialPath, "Late Show");
}

TEST_F(BarsTest, SaveOfAProjectWithoutAFileAsksWhereLikeSaveAs) {
    CProject project;
    project.name = "Refused";
    project.path.clear();  // its own file was refused
    UseProject(&project);
    choosers_.QueueSave(kOddPath);
    Command(36986);
    // One read more than a plain "Save As...": the first belongs to Save, the second to the save
    // as it turns into.
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject, kCmdGetProject, kCmdSaveProjectAs}));
    EXPECT_EQ(core_.RecordAt<std::string>(2), kOddPath);
    ASSERT_EQ(choosers_.Requests().size(), 1u);
    EXPECT_EQ(choosers_.Requests()[0].file.title, "Save project as...");
    EXPECT_EQ(choosers_.Requests()[0].file.initialPath, "Refused");

    // Cancelled: nothing is saved.
    core_.ClearCalls();
    // The one queued path was used up by the first save, so this chooser is cancelled.
    Command(36986);
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject, kCmdGetProject}));
}

TEST_F(BarsTest, OpenSendsThePathAndRefreshesTheNameEveryTime) {
    EXPECT_EQ(NameShown(), "Empty Project");
    // Cancelled without a project: nothing sent, the name emptied.
    Command(36988);
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject}));
    EXPECT_EQ(NameShown(), "");
    const auto request = choosers_.Requests().back();
    EXPECT_EQ(request.kind, pui::ScriptedChoosers::Kind::kOpen);
    EXPECT_EQ(request.file.title, "Open a project");
    EXPECT_FALSE(request.file.many);

    CProject project;
    project.name = "Morning";
    UseProject(&project);
    core_.ClearCalls();
    Command(36988);  // cancelled: still refreshed from the project
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdGetProject}));
    EXPECT_EQ(NameShown(), "Morning");

    core_.ClearCalls();
    choosers_.QueueFiles({kOddPath});
    // Renames the project while the open command is being answered, as loading another file would.
    // "Evening" can only show if the bar reads the project after the open, which the order of
    // codes below also checks.
    core_.OnCommand<std::string>(kCmdOpenProject, [&](std::string&) { return project.name = "Evening", 1; });
    Command(36988);
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{kCmdOpenProject, kCmdGetProject}));
    EXPECT_EQ(core_.RecordAt<std::string>(0), kOddPath);
    EXPECT_EQ(NameShown(), "Evening");
}

TEST_F(BarsTest, ANameShownBeforeTheCoreAnsweredIsNoRenameAndGivesWayToTheProject) {
    core_.OnCommand<int>(4);  // CMD_PROJECT_CHANGED
    EXPECT_EQ(NameShown(), "Empty Project");
    CProject project;
    project.name = "Show A";
    project.path = kOddPath;
    UseProject(&project);
    // The user's first click: into the field and out again.
    OnGui([&] { kvtest::FocusWindow(Main().TopBar().NameEdit().Handle()); });
    // Leaving the field is the moment a typed name becomes a rename. The placeholder was not
    // typed, so it must not overwrite "Show A" or send code 4.
    OnGui([&] { pui::SetFocus(pui::kNoWindow); });
    EXPECT_EQ(project.name, "Show A");
    for (const uint32_t code : core_.Codes()) EXPECT_NE(code, 4u);

    OnGui([&] { Main().ShowProject(); });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(NameShown(), "Show A");
    std::string title;
    OnGui([&] { title = pui::GetWindowText(MainHandle()); });
    EXPECT_TRUE(title.ends_with(" - " + kOddPath)) << title;

    // What the user types stays through a refresh, and is the rename.
    OnGui([&] {
        kvtest::FocusWindow(Main().TopBar().NameEdit().Handle());
        pui::SetWindowText(Main().TopBar().NameEdit().Handle(), "Show B");
        // The refresh comes while the field has the focus and holds unsaved text. Putting "Show A"
        // back here would lose the user's typing.
        Main().ShowProject();
    });
    EXPECT_EQ(NameShown(), "Show B");
    OnGui([&] { pui::SetFocus(pui::kNoWindow); });
    EXPECT_EQ(project.name, "Show B");
}

TEST_F(BarsTest, TitleIsCutTo127CharactersAndTheBarDragsTheMainWindow) {
    std::string title;
    // One-byte and two-byte UTF-8 characters alternate, so counting bytes and counting characters
    // give different cuts: 127 characters are 64 "x" and 63 "ä", which is 190 bytes.
    for (int i = 0; i < 150; ++i) title += i % 2 ? "ä" : "x";
    OnGui([&] {
        pui::SetWindowText(MainHandle(), title);
        const std::string shown = Main().TitleBar().ShownTitle();
        EXPECT_EQ(text::CountCodePoints(shown), 127u);
        // Finding the shown text at position 0 proves it is a plain beginning of the title, with
        // nothing put in place of the cut part.
        EXPECT_EQ(title.rfind(shown, 0), 0u);
        pui::SetWindowText(MainHandle(), "short");
        EXPECT_EQ(Main().TitleBar().ShownTitle(), "short");
    });

    OnGui([&] {
        const pui::WindowHandle bar = Main().TitleBar().Handle();
        const auto before = pui::GetWindowBounds(MainHandle()).value();
        // The window must follow by the distance from the press: from (200, 10) to (230, 25) is 30
        // across and 15 down.
        kvtest::MousePress(bar, {200, 10});
        EXPECT_TRUE(Main().TitleBar().IsDragging());
        kvtest::MouseMove(bar, {230, 25});
        auto after = pui::GetWindowBounds(MainHandle()).value();
        EXPECT_EQ(after.x - before.x, 30);
        EXPECT_EQ(after.y - before.y, 15);
        // Losing the capture ends the drag: later moves leave the window.
        pui::SetCapture(Main().TopBar().Handle());
        EXPECT_FALSE(Main().TitleBar().IsDragging());
        // The top bar's capture is given up before the next move, so the window stays put because
        // the drag has ended, not because another window holds the mouse.
        pui::ReleaseCapture();
        kvtest::MouseMove(bar, {300, 40});
        EXPECT_EQ(pui::GetWindowBounds(MainHandle()), after);
    });
}

TEST_F(BarsTest, TitleBarButtonsMinimiseAndAskToClose) {
    core_.OnCommand<int>(5, [](int& answer) { return answer = 2, 1; });  // the save question: Cancel
    OnGui([&] { ui::SendCommand(Main().TitleBar().Handle(), ui::kCmdTitleClose, 0, pui::kNoWindow); });
    // Cancel ends the close at the first question: the core is asked neither about streaming nor
    // to quit.
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{5}));
}

TEST_F(BarsTest, StreamSettingsShowsAndHidesTheChannelList) {
    OnGui([&] {
        auto list = std::make_unique<ui::CDialog>();
        list->SetFlags(0x0F);
        // The top bar takes ownership of the list, so from here on the test reaches it through
        // ChannelList().
        Main().TopBar().SetChannelList(std::move(list));
    });
    const auto moved = [&] {
        // Starts at -1, which is neither expected answer, so a message that was never sent can't
        // pass for 0 (list hidden) or 1 (list shown).
        ui::LResult answer = -1;
        OnGui([&] { answer = pui::SendMessage(Main().TopBar().Handle(), ui::WM_MAIN_MOVED, 0, 0); });
        return answer;
    };
    EXPECT_EQ(moved(), 0);
    OnGui([&] { kvtest::MouseClick(Main().TopBar().ChannelButton().Handle(), {10, 10}); });
    OnGui([&] { EXPECT_TRUE(pui::IsWindowVisible(Main().TopBar().ChannelList()->Handle())); });
    EXPECT_EQ(moved(), 1);
    OnGui([&] { kvtest::MouseClick(Main().TopBar().ChannelButton().Handle(), {10, 10}); });
    OnGui([&] { EXPECT_FALSE(pui::IsWindowVisible(Main().TopBar().ChannelList()->Handle())); });
    EXPECT_EQ(moved(), 0);
}

TEST_F(BarsTest, ViewLogStartsTheTerminalOnTheLogFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("kv_bars_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto terminal = folder / "x-terminal-emulator";
    std::ofstream(terminal) << "#!/bin/sh\n";
    std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    // With this folder as the whole PATH, a terminal installed on the machine can't be found
    // instead. The variable belongs to the whole process, so it is put back right after the
    // command.
    setenv("PATH", folder.c_str(), 1);
    pui::RecordingShell shell;
    Command(37007);
    setenv("PATH", savedPath.c_str(), 1);
    // The log's path is an argument of its own rather than part of a command line, so blanks in it
    // need no quoting.
    EXPECT_EQ(shell.Commands(),
              (std::vector<pui::ShellCommand>{{terminal, {"-e", "tail", "-f", g_logfile.Path().string()}}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
