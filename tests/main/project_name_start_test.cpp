// The project's name and file at start, in the program's core and user interface together: the
// top bar and the title show the reopened project whether the main window was made before or
// after the core began to answer, and leaving the name field untouched renames nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/protocol/codes.h"
#include "project/data_folder.h"
#include "tests/main/program_in_process.h"
#include "tests/tools/ui_input.h"

namespace {

using namespace std::chrono_literals;
using kvtest::OnGui;

class ProjectNameAtStart : public kvtest::ProgramInProcess {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
        vcapture::RegisterSourceKinds();
        kestrava::InstallSceneCaptureContexts();
        boxes_.SetFallbackAnswer(platform::ui::IDYES);
        ui::g_view = &uiView_;
    }

    // A start whose core answers only once the main window is shown (the order the program's
    // start may take), or one left to its own order.
    void Start(bool mainWindowFirst) {
        kestrava::AppServices services;
        // The analytics start event comes between the UI's start and the handlers' registration.
        if (mainWindowFirst)
            services.sendAnalytics = [this](const std::string&, const std::string& action, const std::string&) {
                if (action == "start") kvtest::WaitUntil([&] { return MainShown(); }, 20s);
            };
        StartProgram(std::move(services));
    }
    std::string NameShown() {
        std::string text;
        OnGui([&] { text = Main().TopBar().NameEdit().GetWindowTextString(); });
        return text;
    }
    std::string Title() {
        std::string title;
        OnGui([&] { title = platform::ui::GetWindowText(uiView_.GetMainWindowHandle()); });
        return title;
    }
    // True once the name field and the title show the project.
    bool Shows(const std::string& name, const std::string& path) {
        return kvtest::WaitUntil([&] { return NameShown() == name && Title().ends_with(" - " + path); }, 10s);
    }
    // The user's first click: into the name field, then elsewhere; the name as the core keeps it.
    std::string NameAfterLeavingTheField() {
        OnGui([&] { kvtest::FocusWindow(Main().TopBar().NameEdit().Handle()); });
        OnGui([&] { platform::ui::SetFocus(platform::ui::kNoWindow); });
        std::string name;
        OnGui([&] { name = app_->Project().name; });
        return name;
    }
    void Save() {
        OnGui([&] { ui::g_view->DoCommand(kestrava::CMD_SAVE_PROJECT, nullptr); });
    }
    static std::string FileText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ProjectNameAtStart, TwentyStartsReopeningShowANeverShowOrSaveAnotherName) {
    const std::filesystem::path file = WriteLastProject("show-a.xml", "Show A");
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Start(start % 2 == 0);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Shows("Show A", file.string())) << NameShown() << " | " << Title();
        EXPECT_EQ(NameAfterLeavingTheField(), "Show A");
        Save();
        EXPECT_NE(FileText(file).find("<project name=\"Show A\""), std::string::npos) << FileText(file);
        QuitProgram();
        if (HasFailure()) break;
    }
}

TEST_F(ProjectNameAtStart, AFirstRunShowsMyProjectAndItsDefaultFile) {
    DeleteRegistryValue(kRegLastProject);
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Shows("My Project", kestrava::UserDataFile("default.xml").string())) << NameShown() << " | " << Title();
    EXPECT_EQ(NameAfterLeavingTheField(), "My Project");
}

}  // namespace
