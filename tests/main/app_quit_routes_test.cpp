// Every way a user ends the running program on a desktop - SIGTERM (end of the session), SIGINT
// (Ctrl+C) and the window manager's close - quits in order through the main window's quit
// action: the same shut-down lines, "Last Project" stored, a normal exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_process.h"
#include "tests/app/app_test_home.h"
#include "tests/tools/wait_for.h"
#include "window_manager_close.h"

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Route { kSigterm, kSigint, kWindowManagerClose };

class QuitRoute : public ::testing::TestWithParam<Route> {
protected:
    pid_t Start() { return app_process::StartDriver({}, home_.Root() / "boxes"); }
    static int Wait(pid_t pid) { return app_process::WaitForExit(pid, 30s); }
    std::string Log() const { return ReadFile(home_.DataFolder() / "kestrava.log"); }

    AppTestHome home_;
};

TEST_P(QuitRoute, EndsInOrderThroughTheQuitAction) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test";
    const pid_t pid = Start();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Log().find("Memory usage:") != std::string::npos; }, 60s, 50ms));  // the main loop runs
    switch (GetParam()) {
    case Route::kSigterm: kill(pid, SIGTERM); break;
    case Route::kSigint: kill(pid, SIGINT); break;
    case Route::kWindowManagerClose: ASSERT_TRUE(kvtest::WaitUntil([&] { return CloseWindowLikeAWindowManager(pid, "Kestrava v"); }, 20s, 50ms)); break;
    }
    ASSERT_EQ(Wait(pid), 0);

    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"Available desktop size: ", "Main window location: pos=", "Kestrava started",
                             "Saving options to", "Kestrava finished", "Destroying global log object"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        at = found;
    }
    // The quit action stores the open project as the one to reopen ("Last Project", escaped).
    EXPECT_NE(ReadFile(home_.Root() / ".config/Kestrava/registry").find("Last%20Project"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Routes, QuitRoute,
                         ::testing::Values(Route::kSigterm, Route::kSigint, Route::kWindowManagerClose),
                         [](const auto& info) {
                             return info.param == Route::kSigterm  ? std::string("Sigterm")
                                    : info.param == Route::kSigint ? std::string("Sigint")
                                                                   : std::string("WindowManagerClose");
                         });

}  // namespace
