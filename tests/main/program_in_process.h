#pragma once
// The program's core and user interface together in the test's process, run as the program runs
// them: the application object on a thread of its own (the program's first thread), the view's
// GUI thread, a fresh home whose last project (an empty one, reopened at start) has its scene
// active, and message boxes that answer Yes. SetUp returns once the main window is shown;
// TearDown quits the program as the user would and waits for it to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "base/kv_except.h"
#include "base/registry.h"
#include "main/view_front.h"
#include "platform/sys/thread.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/app/app_test_home.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/wait_for.h"
#include "video/sources/source_kinds.h"
#include "view/dialog.h"
#include "view/mainwindow/app_wnd.h"
#include "view/view.h"

namespace kvtest {

class ProgramInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
        vcapture::RegisterSourceKinds();
        kestrava::InstallSceneCaptureContexts();
        // A project saved before: the program reopens it and activates its scene (a first run's
        // default scene waits for the scene bar to activate it).
        WriteLastProject("in-process.xml", "In process");
        // Every question answers Yes: to go on without the sound driver, and to save at the end.
        boxes_.SetFallbackAnswer(platform::ui::IDYES);
        ui::g_view = &uiView_;
        StartProgram();
    }
    void TearDown() override {
        QuitProgram();
        ui::g_view = nullptr;
    }

    // An empty project of that name in the test's home, made the last project; its path.
    std::filesystem::path WriteLastProject(const std::string& file, const std::string& name) {
        const std::filesystem::path project = home_.Root() / file;
        std::ofstream(project) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"" << name
                               << "\" ver=\"1.4\"></project>\n";
        EXPECT_TRUE(WriteRegistryString(kRegLastProject, project.string()));
        return project;
    }
    // Starts the program with its own services, but for the splash and the key probes, and
    // returns once the main window is shown. `services` may add to them.
    void StartProgram(kestrava::AppServices services = {}) {
        using namespace std::chrono_literals;
        services.setupWorkspace = [] { kestrava::CApp::Instance()->SetupWorkspace(); };
        ended_ = false;
        startFailure_.clear();
        app_ = std::make_unique<kestrava::CKestrava>(front_, std::move(services));
        runner_.Start("Program", [this](const platform::sys::StopToken&) {
            try {
                app_->Run();
            } catch (const CKVExcept& e) {
                startFailure_ = e.Message();
            }
            ended_ = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return ended_ || MainShown(); }, 60s));
        ASSERT_FALSE(ended_) << startFailure_;
    }
    // Quits the program as the user would and waits for it to end.
    void QuitProgram() {
        using namespace std::chrono_literals;
        if (!app_) return;
        app_->Quit();
        EXPECT_TRUE(WaitUntil([&] { return ended_.load(); }, 60s));
        runner_.StopAndJoin(10000);
        app_.reset();
    }

    bool MainShown() {
        bool shown = false;
        platform::ui::RunOnGuiThread([&] {
            const auto window = uiView_.GetMainWindowHandle();
            shown = window && platform::ui::IsWindowVisible(window);
            if (shown) platform::ui::RaiseWindow(window);
        });
        return shown;
    }
    ui::CAppWnd& Main() { return static_cast<ui::CAppWnd&>(*uiView_.GetMainWindow()); }
    // The program's log so far, for a failure's message.
    std::string Log() const {
        std::ifstream in(home_.DataFolder() / "kestrava.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The innermost modal dialog once it is a D; null when none comes within 20 s.
    template <class D>
    D* WaitForModal() {
        using namespace std::chrono_literals;
        D* dialog = nullptr;
        WaitUntil([&] {
            OnGui([&] { dialog = dynamic_cast<D*>(ui::CDialog::InnermostModal()); });
            return dialog != nullptr;
        }, 20s);
        return dialog;
    }

    AppTestHome home_;
    platform::ui::ScriptedMessageBox boxes_;
    ui::CView uiView_;
    kestrava::CViewFront front_{uiView_};
    std::unique_ptr<kestrava::CKestrava> app_;
    platform::sys::Thread runner_;
    std::atomic<bool> ended_{false};
    std::string startFailure_;
};

}  // namespace kvtest
