// The program started as a process, with its own HOME and XDG folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_test_home.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handed to posix_spawn(), so each variable set with setenv() before Start() reaches the program.
extern char** environ;

namespace {

// A file that cannot be opened gives an empty string and no error. WaitForLog() relies on this
// when it polls before the program has created its log.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts the program with Start(), waits for a log line that proves how far it got,
// signals it if needed and collects it with Wait(). The program finds its folders through the
// environment that home_ has set in this process.
class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an X server the window system draws off-screen.
        if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    pid_t Start(const std::vector<std::string>& args, const fs::path& boxes) {
        // The program writes this file when it ends and replaces what was there, so two instances
        // running together need different names.
        setenv("KV_TEST_BOXES", boxes.c_str(), 1);
        std::vector<std::string> copies = {KV_APP_DRIVER};
        copies.insert(copies.end(), args.begin(), args.end());
        // The pointers lead into the strings of copies, so that vector must be complete before the
        // first one is taken; a later insertion could move the strings.
        std::vector<char*> argv;
        for (auto& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, KV_APP_DRIVER, nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }
    // Exit code, or -1 when the process did not end in time (it is then killed).
    static int Wait(pid_t pid, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            // Exit codes lie between 0 and 255, so -2 for an end by signal cannot be mistaken for
            // one, nor for the -1 of a timeout.
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(20ms);
        }
        kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie behind.
        waitpid(pid, &status, 0);
        return -1;
    }
    // Searches the whole log anew each time, so a line left by an earlier run in the same home
    // matches as well. A test that starts the program repeatedly has to delete the log in between.
    bool WaitForLog(const std::string& line, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string Log() const { return ReadFile(home_.DataFolder() / "kestrava.log"); }
    // True once a window with this exact title shows on the display.
    static bool WaitForWindow(const std::string& title, std::chrono::seconds limit = 60s) {
        // The title lands in a regular expression inside single quotes of a shell command, so it
        // must hold neither quotes nor pattern characters. The anchors keep "Kestrava" from
        // matching a window named "Kestrava exception".
        const std::string command = "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::system(command.c_str()) == 0) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    AppTestHome home_;
};

}  // namespace

TEST_F(AppRun, StartAndQuitLogInOrder) {
    const pid_t pid = Start({}, home_.Root() / "boxes");
    ASSERT_TRUE(WaitForLog("Memory usage:"));  // the main loop's first step
    kill(pid, SIGTERM);
    ASSERT_EQ(Wait(pid), 0);

    const std::string log = Log();
    size_t at = 0;
    for (const char* line :
         {"Kestrava starting: v", "Initializing Gdiplus", "Gdiplus initialized", "Creating app object",
          "Running app", "Failed to open audio driver, error 0x80070002", "Displaying splash screen",
          "Cleaning program cache files", "Starting UI", "Initializing common controls", "Common controls inited",
          "Initializing resources", "Saving \"loading.gif\" resource to file", "Resources initialized",
          "Updating chat client", "Finished updating chat client", "Destroying splash screen", "Kestrava started",
          "Memory usage:\r\n\r\n", "Kestrava finished"}) {
        // Each search begins where the previous hit began, so the lines must appear in this order
        // while other lines may stand between them.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        at = found;
    }
    EXPECT_NE(ReadFile(home_.Root() / "boxes").find("Kestrava|Kestrava Audio Mixer driver not found."),
              std::string::npos);
    EXPECT_TRUE(fs::exists(home_.DataFolder() / "options.xml"));
    // The first six bytes of a GIF are its signature, so this checks the content and not just the
    // name.
    EXPECT_EQ(ReadFile(home_.DataFolder() / "loading.gif").substr(0, 6), "GIF89a");
}

TEST_F(AppRun, SecondInstanceEndsAndLeavesTheFirstAlone) {
    const pid_t first = Start({}, home_.Root() / "boxes1");
    ASSERT_TRUE(WaitForLog("Kestrava started"));
    // Taken once the first instance is up, as the reference for the second, which must leave the
    // store unchanged byte for byte.
    const std::string registry = ReadFile(home_.Root() / ".config/Kestrava/registry");
    ASSERT_NE(registry.find(std::to_string(first)), std::string::npos);

    const pid_t second = Start({}, home_.Root() / "boxes2");
    EXPECT_EQ(Wait(second), 0);
    // The whole file is compared, so the second instance showed this one box and never got as far
    // as the driver question.
    EXPECT_EQ(ReadFile(home_.Root() / "boxes2"), "Kestrava exception|Kestrava is already running.\n");
    EXPECT_EQ(ReadFile(home_.Root() / ".config/Kestrava/registry"), registry);

    kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(ReadFile(home_.Root() / ".config/Kestrava/registry").find(std::to_string(first)), std::string::npos);
}

TEST_F(AppRun, InstallSwitchRunsTheDeviceToolOnly) {
    const fs::path script = home_.Root() / "devcon";
    const fs::path record = home_.Root() / "devcon.log";
    // This script takes the place of the device tool. It writes each argument followed by a
    // semicolon and ends each call with a line break, so the record shows the order of the calls
    // and how their arguments were split.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s;' \"$@\" >> '" << record.string() << "'\necho >> '"
                          << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("KESTRAVA_DEVCON", script.c_str(), 1);
    const pid_t pid = Start({"--x", "/InStAlL"}, home_.Root() / "boxes");
    const int code = Wait(pid);
    // Cleared before the assertion, which would leave the test at once and let the variable reach
    // later tests.
    unsetenv("KESTRAVA_DEVCON");
    ASSERT_EQ(code, 0);

    const std::string exeFolder = fs::path(KV_APP_DRIVER).parent_path().string();
    EXPECT_EQ(ReadFile(record), "remove;*kestrava*;\ninstall;" + exeFolder +
                                    "/driver/video/x64/Win10/kestrava_hd_driver.inf;kestrava_hd_driver;\ninstall;" +
                                    exeFolder + "/driver/audio/x64/Win10/KestravaAudio.inf;KestravaAudio;\n");
    // No options file, no start line in the log and no message box: the install switch must end
    // the run before the application itself starts.
    EXPECT_FALSE(fs::exists(home_.DataFolder() / "options.xml"));
    EXPECT_EQ(Log().find("Kestrava starting"), std::string::npos);
    EXPECT_EQ(ReadFile(home_.Root() / "boxes"), "");
}

// Nobody may be there to answer: a quit signal ends the program within 5 s while the start-up
// question waits on the screen, the question counting as its cancel answer. A second signal
// changes nothing.
TEST_F(AppRun, QuitSignalEndsTheProgramWhileTheStartUpQuestionIsOpen) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server to show the question";
    const std::vector<std::vector<int>> cases = {{SIGTERM}, {SIGINT}, {SIGINT, SIGTERM}};
    setenv("KV_TEST_REAL_BOXES", "1", 1);
    for (const auto& signals : cases) {
        SCOPED_TRACE(signals.size() == 1 ? strsignal(signals[0]) : "two signals");
        // The log of the previous round would satisfy the wait below before the new process had
        // written anything.
        fs::remove(home_.DataFolder() / "kestrava.log");
        const pid_t pid = Start({}, home_.Root() / "boxes");
        ASSERT_TRUE(WaitForLog("Failed to open audio driver"));
        ASSERT_TRUE(WaitForWindow("Kestrava")) << Log();

        const auto sent = std::chrono::steady_clock::now();
        for (int signal : signals) kill(pid, signal);
        // Waits longer than the 5 s allowed below, so a program that needs 7 s fails for its time
        // with its real exit code instead of being killed.
        const int code = Wait(pid, 10s);
        const auto took = std::chrono::steady_clock::now() - sent;
        ASSERT_EQ(code, 0) << Log();
        EXPECT_LT(took, 5s);

        const std::string log = Log();
        const size_t exception = log.find("Exception: \"Kestrava Audio Mixer driver not found.\"");
        // Starts at the exception, so the end must be logged after it. If the exception is
        // missing, this search finds nothing either, and the assertions below report it.
        const size_t finished = log.find("Kestrava finished\r\n", exception);
        ASSERT_NE(exception, std::string::npos) << log;
        ASSERT_NE(finished, std::string::npos) << log;
        EXPECT_TRUE(log.ends_with("Destroying global log object\r\n")) << log;
        EXPECT_EQ(log.find("Kestrava started"), std::string::npos);
        EXPECT_TRUE(fs::exists(home_.DataFolder() / "options.xml"));
    }
    unsetenv("KV_TEST_REAL_BOXES");
}
