/*
 * Runs kestrava::CKestrava inside the test process, with its window layer and outside services
 * replaced by recorders. FakeView and the lambdas from RecordingServices() append to the fixture's
 * one call list, so a test can compare the whole order of start-up and teardown with a literal
 * list. Run() blocks until a quit arrives, so a test whose UI starts must send the quit from a
 * second thread or from inside StartUiThread(). The other results are read from the scripted
 * message boxes, the registry and the files below the temporary home.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_home.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/registry.h"
#include "platform/sys/folders.h"
#include "platform/sys/process.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/wait_for.h"

namespace {

constexpr uint32_t kActionQuit = 1;
constexpr uint32_t kCommandGetUserFolder = 53;

// Records the order of the start-up's calls and quits through the registered action handler.
class FakeView : public kestrava::IAppView {
public:
    // Keeps a reference, so the list must outlive the view; here the list is a fixture member and
    // the view a local of the test.
    explicit FakeView(std::vector<std::string>& calls) : calls_(calls) {}
    // A main window built at once, before this returns, asks the core for a folder and may
    // already send an action.
    bool StartUiThread() override {
        calls_.push_back("ui");
        std::string folder;
        askedWhileBuilt = command_ ? command_(kCommandGetUserFolder, commandContext_, &folder) : 0;
        if (quitWhileBuilt) Action(kActionQuit);
        return startWorks;
    }
    void StopUiThread() override { calls_.push_back("stop ui"); }
    void SetActionHandler(kestrava::ViewHandler handler, void* context) override {
        calls_.push_back(handler ? "action handler" : "no action handler");
        // The context is stored before the handler. Another thread that sees the new handler
        // through the atomic then also sees the context that belongs to it; in the other order a
        // quit could be delivered with a null context.
        context_ = context;
        action_ = handler;
    }
    void SetCommandHandler(kestrava::ViewHandler handler, void* context) override {
        calls_.push_back(handler ? "command handler" : "no command handler");
        command_ = handler;
        commandContext_ = context;
    }
    void NotifyProjectChanged() override { calls_.push_back("project changed"); }
    // Without a handler the code is dropped and 0 comes back, which is why a thread that sends a
    // quit waits for HasAction() first.
    int64_t Action(uint32_t code) { return action_ ? action_(code, context_, nullptr) : 0; }
    bool HasAction() const { return action_.load() != nullptr; }

    bool startWorks = true;
    bool quitWhileBuilt = false;
    // Stays -1 until StartUiThread() runs, becomes 0 when no command handler was set by then, and
    // otherwise holds the handler's result, which the start-up test expects to be 1.
    int64_t askedWhileBuilt = -1;

private:
    std::vector<std::string>& calls_;
    // Atomic because test threads poll it through HasAction() while the application is still
    // starting.
    std::atomic<kestrava::ViewHandler> action_{nullptr};
    void* context_ = nullptr;
    kestrava::ViewHandler command_ = nullptr;
    void* commandContext_ = nullptr;
};

// The lambdas hold the list by reference and the Shift state by value, so the services may be
// copied or moved freely but not used after the list is gone.
kestrava::AppServices RecordingServices(std::vector<std::string>& calls, bool shift) {
    kestrava::AppServices services;
    services.showSplash = [&calls] { calls.push_back("splash"); };
    services.destroySplash = [&calls] { calls.push_back("no splash"); };
    services.loadPlugins = [&calls] {
        // Recorded before the throw, so "plugins" shows up in the expected lists although this
        // service fails each time.
        calls.push_back("plugins");
        throw CKVExcept("no plug-in folder");  // logged; the start goes on
    };
    services.isShiftHeld = [shift] { return shift; };
    services.setupWorkspace = [&calls] { calls.push_back("workspace"); };
    services.updateChatClient = [&calls] { calls.push_back("chat"); };
    services.releasePlugins = [&calls] { calls.push_back("release plugins"); };
    return services;
}

// Members are built from the top down and destroyed in reverse, after the locals of the test. The
// folders are therefore redirected first and restored last, when the application object of the
// test no longer exists.
class AppObject : public ::testing::Test {
protected:
    AppTestHome home_;
    platform::ui::ScriptedMessageBox boxes_;
    std::vector<std::string> calls_;
};

}  // namespace

TEST_F(AppObject, StartUpInOrderAndQuitThroughTheActionHandler) {
    // Yes lets the start go on without the audio driver; with No, Run() throws before the splash
    // screen.
    boxes_.SetFallbackAnswer(platform::ui::IDYES);
    FakeView view(calls_);
    {
        kestrava::CKestrava app(view, RecordingServices(calls_, false));
        // Run() occupies the main thread, so the quit has to come from another one. The handler is
        // set before the UI starts, so this quit may arrive while Run() is still starting; the
        // full list below must hold then too.
        std::thread quitter([&] {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return view.HasAction(); }, std::chrono::seconds(60)));
            view.Action(kActionQuit);
        });
        EXPECT_EQ(app.Run(), 0);
        quitter.join();
        // The id is still stored after Run() has returned and is gone at the check behind this
        // scope, so it is the end of the application object that removes it.
        EXPECT_EQ(ReadRegistryDword(kRegProcessId), static_cast<uint32_t>(platform::sys::CurrentProcessId()));
        EXPECT_TRUE(ReadRegistryString(kRegLastProject).size() > 0);
    }
    // "no splash" is expected twice: once when the UI is up and again during teardown. The failed
    // start in the next test has only the second one.
    EXPECT_EQ(calls_, (std::vector<std::string>{"splash", "plugins", "workspace", "chat", "action handler",
                                                "command handler", "ui", "no splash", "release plugins",
                                                "no action handler", "no command handler", "no splash",
                                                "stop ui"}));
    EXPECT_EQ(view.askedWhileBuilt, 1) << "the main window was built before the core answered";
    EXPECT_FALSE(ReadRegistryDword(kRegProcessId).has_value());
    EXPECT_TRUE(std::filesystem::exists(home_.DataFolder() / "options.xml"));
}

// Compared with the full list, Shift drops "workspace", and the failed UI drops the first "no
// splash" and "release plugins". No thread sends a quit here, so a main loop entered by mistake
// would never end.
TEST_F(AppObject, ShiftSkipsTheWorkspaceAndFailedUiEndsWithoutMainLoop) {
    boxes_.SetFallbackAnswer(platform::ui::IDYES);
    FakeView view(calls_);
    view.startWorks = false;
    {
        kestrava::CKestrava app(view, RecordingServices(calls_, true));
        EXPECT_EQ(app.Run(), 0);
    }
    EXPECT_EQ(calls_, (std::vector<std::string>{"splash", "plugins", "chat", "action handler", "command handler", "ui",
                                                "no action handler", "no command handler", "no splash", "stop ui"}));
}

// A quit sent by the main window while it is being built ends the program as any later one does.
TEST_F(AppObject, QuitSentWhileTheMainWindowIsBuiltIsKept) {
    boxes_.SetFallbackAnswer(platform::ui::IDYES);
    FakeView view(calls_);
    view.quitWhileBuilt = true;
    std::atomic<bool> ran{false}, lateQuit{false};
    {
        kestrava::CKestrava app(view, RecordingServices(calls_, false));
        // Only when that quit was lost: a bounded fallback, so the test fails instead of hanging.
        std::thread fallback([&] {
            // When the early quit works, ran ends this wait and lateQuit stays false. When it was
            // lost, the wait gives up after 20 s, the second quit lets Run() return, and lateQuit
            // fails the check behind the scope.
            if (!kvtest::WaitUntil([&] { return ran.load(); }, std::chrono::seconds(20))) {
                lateQuit = true;
                view.Action(kActionQuit);
            }
        });
        EXPECT_EQ(app.Run(), 0);
        // Must come before the join, or the fallback would wait its full 20 s and report a lost
        // quit after a good run.
        ran = true;
        fallback.join();
    }
    EXPECT_FALSE(lateQuit) << "the quit sent while the main window was built was lost";
}

TEST_F(AppObject, NoToTheDriverQuestionEndsTheStart) {
    boxes_.SetFallbackAnswer(platform::ui::IDNO);
    FakeView view(calls_);
    kestrava::CKestrava app(view, RecordingServices(calls_, false));
    try {
        app.Run();
        FAIL() << "no exception";
    } catch (const CKVExcept& e) {
        EXPECT_STREQ(e.Message(), "Kestrava Audio Mixer driver not found.");
    }
    // An assertion that leaves the test, because the checks below index the first box.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Kestrava");
    // The command names this very executable, which a source build's PATH does not hold.
    const std::string command = "\"" + platform::sys::ExecutablePath().string() + " /install\"";
    EXPECT_EQ(boxes_.Boxes()[0].text,
              "Kestrava Audio Mixer driver not found.\r\n\r\nYou can install it with " + command +
                  " (as root), then start Kestrava again.\r\n\r\nDo you want to continue without Kestrava Audio Mixer?");
    // The application still exists at this point, so the list covers the start-up alone: the
    // question comes before the splash screen and before any handler is set.
    EXPECT_TRUE(calls_.empty());
}

TEST_F(AppObject, OutputFoldersGetDefaultsOnlyWhenMissing) {
    {
        // Saved before the application is built, since its constructor already settles both
        // folders and Run() is not called here. The stored snap_path stays as it is, while
        // rec_path, which was not stored, becomes Videos/Kestrava below the home.
        CAppOptions stored;
        stored.ValueRef("snap_path") = "/srv/shots";
        ASSERT_TRUE(stored.Save());
        stored.saveAtExit = false;
    }
    FakeView view(calls_);
    kestrava::CKestrava app(view, RecordingServices(calls_, false));
    std::string value;
    ASSERT_TRUE(app.Options().GetValue("snap_path", value));
    EXPECT_EQ(value, "/srv/shots");
    ASSERT_TRUE(app.Options().GetValue("rec_path", value));
    EXPECT_EQ(value, (home_.Root() / "Videos/Kestrava").string());
}

namespace {

// Reads the log back from disk, so an entry counts once it has reached the file. The search moves
// on by one character after each hit, so overlapping hits count as well: "aa" is found twice in
// "aaa".
size_t CountInGlobalLog(const std::string& line) {
    std::stringstream text;
    text << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    size_t count = 0;
    for (size_t at = text.str().find(line); at != std::string::npos; at = text.str().find(line, at + 1)) ++count;
    return count;
}

}  // namespace

// A default folder that is stored is never asked for again: it is made when stored, and any
// folder a snapshot or recording is written to is made when missing.
TEST_F(AppObject, OutputFoldersAreCreatedWhenMissing) {
    namespace fs = std::filesystem;
    FakeView view(calls_);
    kestrava::CKestrava app(view, RecordingServices(calls_, false));
    // Building the application is enough to make both default folders; Run() is not called in this
    // test.
    EXPECT_TRUE(fs::is_directory(home_.Root() / "Pictures/Kestrava"));
    EXPECT_TRUE(fs::is_directory(home_.Root() / "Videos/Kestrava"));

    // Nothing can be created below a regular file, not even by root, so the last case fails on any
    // machine.
    std::ofstream(home_.Root() / "plain-file") << "x";
    struct Case {
        const char* name;
        std::string stored;
        // The state after the folder was asked for, not before.
        bool exists;
    };
    const std::vector<Case> cases = {
        {"missing, nested", (home_.Root() / "shots/a/b").string(), true},
        {"existing", home_.Root().string(), true},
        {"empty: the user's choice, nothing made", "", false},
        {"below a file: logged once", (home_.Root() / "plain-file/shots").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.Options().ValueRef("snap_path") = c.stored;
        // Asked twice on purpose: the second call must return the same path and must not log the
        // failure again, which the count after the loop checks.
        EXPECT_EQ(app.GetSnapshotFolder(), c.stored);
        EXPECT_EQ(app.GetSnapshotFolder(), c.stored);
        EXPECT_EQ(!c.stored.empty() && fs::is_directory(c.stored), c.exists);
    }
    EXPECT_EQ(CountInGlobalLog("Failed to create folder \"" + cases[3].stored + "\", error 0x80004005"), 1u);

    // remove() takes only an empty folder, so this also relies on nothing having been written
    // there. Asking for the recording folder must then make it again.
    fs::remove(home_.Root() / "Videos/Kestrava");
    EXPECT_EQ(app.GetRecordingFolder(), (home_.Root() / "Videos/Kestrava").string());
    EXPECT_TRUE(fs::is_directory(home_.Root() / "Videos/Kestrava"));
}

TEST_F(AppObject, ActiveContextsOrTheMissingSceneWithItsIndex) {
    FakeView view(calls_);
    kestrava::CKestrava app(view, RecordingServices(calls_, false));
    EXPECT_EQ(app.GetActiveVideoContext(), app.Project().GetActiveScene()->videoContext);
    EXPECT_EQ(app.GetActiveAudioContext(), app.Project().GetActiveScene()->audioContext);
    app.Project().activeSceneIndex = 5;
    try {
        app.GetActiveAudioContext();
        FAIL() << "no exception";
    } catch (const CKVExcept& e) {
        // rfind() with position 0 can match only at the very start, so this is a prefix check; the
        // text after "File: " is not compared.
        EXPECT_EQ(std::string(e.Message()).rfind("Tried to access non-existing scene index 5\nFile: ", 0), 0u);
    }
}

TEST_F(AppObject, ConfirmSaveChangesAsksOnlyForAChangedProjectWithoutAutosave) {
    struct Case {
        bool changed, autosave;
        int answer;       // the user's, when asked
        // asked means that exactly one box was shown, saved that the project file exists
        // afterwards.
        bool asked, saved;
        int result;
    };
    // The autosave row scripts No and still expects Yes and a saved file, which shows that the box
    // was never consulted. In the three rows that do ask, the result is the user's answer, and
    // only Yes saves.
    for (const Case c : {Case{false, false, platform::ui::IDYES, false, false, platform::ui::IDNO},
                         Case{true, true, platform::ui::IDNO, false, true, platform::ui::IDYES},
                         Case{true, false, platform::ui::IDYES, true, true, platform::ui::IDYES},
                         Case{true, false, platform::ui::IDNO, true, false, platform::ui::IDNO},
                         Case{true, false, platform::ui::IDCANCEL, true, false, platform::ui::IDCANCEL}}) {
        // A new home and a new box script for each round keep the files, options and box count of
        // one case out of the next.
        AppTestHome home;
        platform::ui::ScriptedMessageBox boxes;
        boxes.SetFallbackAnswer(c.answer);
        FakeView view(calls_);
        kestrava::CKestrava app(view, RecordingServices(calls_, false));
        app.Project().changed = c.changed;
        if (c.autosave) app.Options().flags |= CAppOptions::kAutosave;
        const std::string path = app.Project().GetPath();
        // Once the file is removed, finding it again below can only mean that ConfirmSaveChanges()
        // wrote it.
        std::filesystem::remove(path);

        EXPECT_EQ(app.ConfirmSaveChanges(), c.result) << c.answer;
        ASSERT_EQ(boxes.Boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes.Boxes()[0].caption, "Kestrava");
            EXPECT_EQ(boxes.Boxes()[0].text,
                      "Project file \"" + path + "\" was changed.\r\nDo you want to save changes?");
        }
        EXPECT_EQ(std::filesystem::exists(path), c.saved) << c.answer;
    }
}

TEST_F(AppObject, StaleIdOfAnotherProgramIsLeftAlive) {
    boxes_.SetFallbackAnswer(platform::ui::IDYES);
    const pid_t parent = getppid();  // ctest or a shell: not this executable
    // Plays an id left in the registry whose number now belongs to a different running program.
    // The start must replace it with its own id without ending that program.
    WriteRegistryDword(kRegProcessId, static_cast<uint32_t>(parent));
    FakeView view(calls_);
    view.startWorks = false;
    {
        kestrava::CKestrava app(view, RecordingServices(calls_, false));
        app.Run();
        EXPECT_EQ(ReadRegistryDword(kRegProcessId), static_cast<uint32_t>(platform::sys::CurrentProcessId()));
    }
    // Signal 0 delivers nothing; kill() only reports whether the process exists and could be
    // signalled.
    EXPECT_EQ(kill(parent, 0), 0);
}

TEST_F(AppObject, QuitSignalAsksNothingAndKeepsTheProjectOnlyWithAutosave) {
    for (const bool autosave : {false, true}) {
        AppTestHome home;
        platform::ui::ScriptedMessageBox boxes;
        boxes.SetFallbackAnswer(platform::ui::IDYES);  // the start-up's driver question only
        FakeView view(calls_);
        {
            kestrava::CKestrava app(view, RecordingServices(calls_, false));
            // Gives the program a reason to ask about saving, so the absence of that question
            // below means something.
            app.Project().changed = true;
            if (autosave) app.Options().flags |= CAppOptions::kAutosave;
            const std::string path = app.Project().GetPath();
            std::filesystem::remove(path);
            std::thread signaller([&] {
                // The action handler is set after the driver question has been answered, so the
                // signal meets a program that is past it and the scripted Yes cannot be mixed up
                // with a save answer.
                ASSERT_TRUE(kvtest::WaitUntil([&] { return view.HasAction(); }, std::chrono::seconds(60)));
                kestrava::CApp::RequestQuitFromSignal();
                kestrava::CApp::RequestQuitFromSignal();  // a second one changes nothing
            });
            EXPECT_EQ(app.Run(), 0);
            signaller.join();
            for (const auto& box : boxes.Boxes())
                EXPECT_EQ(box.text.find("Do you want to save changes?"), std::string::npos);
            EXPECT_EQ(std::filesystem::exists(path), autosave);
            // The path is remembered in both rounds, even when the project file itself was not
            // written.
            EXPECT_EQ(ReadRegistryString(kRegLastProject), path);
        }
        EXPECT_TRUE(std::filesystem::exists(home.DataFolder() / "options.xml"));
    }
}
