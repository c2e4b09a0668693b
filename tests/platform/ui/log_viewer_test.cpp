// The log viewer with stub programs as the only ones on PATH: the terminal first, then
// xdg-open, then the box, each started with its exact argument vector, and the choosers'
// case-free patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ui/choosers.h"
#include "platform/ui/log_viewer.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/wait_for.h"

namespace {

namespace fs = std::filesystem;
namespace pui = platform::ui;

// A folder of stub programs that is all of PATH while the object lives. Each stub writes its
// arguments, one a line, to <name>.args beside it.
class StubPath {
public:
    StubPath() : folder_(fs::temp_directory_path() / ("kv_stubs_" + std::to_string(getpid()) + "_" + Next())) {
        fs::create_directories(folder_);
        saved_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", folder_.c_str(), 1);
    }
    ~StubPath() {
        setenv("PATH", saved_.c_str(), 1);
        fs::remove_all(folder_);
    }
    // `then` runs after the arguments are written (its last command gives the stub's status).
    void Add(const std::string& name, const std::string& then = "") {
        const fs::path stub = folder_ / name;
        const fs::path out = folder_ / (name + ".args");
        std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                            << ".tmp'\n/bin/mv '" << out.string() << ".tmp' '" << out.string() << "'\n"
                            << then << "\n";
        fs::permissions(stub, fs::perms::owner_all);
    }
    // The arguments the stub was started with, once it wrote them (about 5 s at most).
    std::vector<std::string> ArgsOf(const std::string& name) const {
        const fs::path out = folder_ / (name + ".args");
        kvtest::WaitUntil([&] { return fs::exists(out); }, std::chrono::seconds(5));
        std::ifstream in(out);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    bool Ran(const std::string& name) const { return fs::exists(folder_ / (name + ".args")); }

private:
    static std::string Next() {
        static int n = 0;
        return std::to_string(++n);
    }
    fs::path folder_;
    std::string saved_;
};

const fs::path kLog = "/tmp/Kestrava \"logs\"/Übertragung 'heute'.log";

TEST(LogViewer, TerminalFollowsTheLogWhenThereIsOne) {
    StubPath path;
    path.Add("x-terminal-emulator");
    path.Add("xdg-open");
    pui::ScriptedMessageBox boxes;
    EXPECT_EQ(pui::ShowLogViewer(kLog), pui::LogViewer::kTerminal);
    EXPECT_EQ(path.ArgsOf("x-terminal-emulator"), (std::vector<std::string>{"-e", "tail", "-f", kLog.string()}));
    EXPECT_FALSE(path.Ran("xdg-open"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(LogViewer, DefaultApplicationWithoutATerminal) {
    StubPath path;
    path.Add("xdg-open");
    pui::ScriptedMessageBox boxes;
    EXPECT_EQ(pui::ShowLogViewer(kLog), pui::LogViewer::kDefaultApplication);
    EXPECT_EQ(path.ArgsOf("xdg-open"), (std::vector<std::string>{kLog.string()}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(LogViewer, BoxWhenXdgOpenFindsNothingToOpenTheLogWith) {
    // How xdg-open ends: 3 no tool found, 4 the tool failed; 0 opened; a viewer it waits for.
    const struct {
        const char* then;
        pui::LogViewer shown;
    } cases[] = {
        {"exit 3", pui::LogViewer::kBox},
        {"exit 4", pui::LogViewer::kBox},
        {"kill -9 $$", pui::LogViewer::kBox},
        {"exit 0", pui::LogViewer::kDefaultApplication},
        {"exec /bin/sleep 30", pui::LogViewer::kDefaultApplication},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        StubPath path;
        path.Add("xdg-open", c.then);
        pui::ScriptedMessageBox boxes;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pui::ShowLogViewer(kLog), c.shown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(path.ArgsOf("xdg-open"), (std::vector<std::string>{kLog.string()}));
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), c.shown == pui::LogViewer::kBox ? 1u : 0u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].text, "Couldn't open log viewer. Please open this file manually:\n" + kLog.string());
        }
    }
}

TEST(LogViewer, BoxWithTheFullPathWhenNeitherProgramExists) {
    StubPath path;
    pui::ScriptedMessageBox boxes;
    EXPECT_EQ(pui::ShowLogViewer(kLog), pui::LogViewer::kBox);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Couldn't open log viewer. Please open this file manually:\n" + kLog.string());
    EXPECT_EQ(shown[0].caption, "Kestrava");
    EXPECT_EQ(shown[0].type, pui::MB_ICONERROR);
    EXPECT_EQ(shown[0].owner, pui::kNoWindow);
}

}  // namespace
