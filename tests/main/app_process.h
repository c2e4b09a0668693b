#pragma once
// Runs the program as a process (the test driver: the real entry and application object), with
// its own HOME and XDG folders, and reads what it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_test_home.h"
#include "tests/tools/wait_for.h"

extern char** environ;

namespace app_process {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the test driver with the given arguments; its message boxes answer from `boxes`.
inline pid_t StartDriver(const std::vector<std::string>& args, const fs::path& boxes) {
    setenv("KV_TEST_BOXES", boxes.c_str(), 1);
    std::vector<std::string> copies = {KV_APP_DRIVER};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, KV_APP_DRIVER, nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Exit code, or -1 when the process did not end in time (it is then killed).
inline int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    if (kvtest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit, 20ms))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class AppProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an X server the window system draws off-screen.
        if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    pid_t Start(const std::vector<std::string>& args, const fs::path& boxes) { return StartDriver(args, boxes); }
    static int Wait(pid_t pid, std::chrono::seconds limit = 60s) { return WaitForExit(pid, limit); }
    bool WaitForLog(const std::string& line, std::chrono::seconds limit = 60s) {
        return kvtest::WaitUntil([&] { return Log().find(line) != std::string::npos; }, limit, 20ms);
    }
    std::string Log() const { return ReadFile(home_.DataFolder() / "kestrava.log"); }
    // True once a window with this exact title shows on the display.
    static bool WaitForWindow(const std::string& title, std::chrono::seconds limit = 60s) {
        const std::string command = "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
        return kvtest::WaitUntil([&] { return std::system(command.c_str()) == 0; }, limit, 100ms);
    }

    AppTestHome home_;
};

}  // namespace app_process
