// The program started as a process, with its own HOME and XDG folders.
#include "app_process.h"

using namespace app_process;

namespace {

// Runs the built program as a child process and judges it from outside: by its exit code, its log,
// the files under the test's own home and the message boxes the driver wrote down. A test prepares
// files and environment variables, calls Start, waits for a log line that proves the wanted stage
// was reached, sends a signal and then calls Wait. The box file is complete only after Wait,
// because the driver writes it once the program's main function has returned.
class AppRun : public AppProcessTest {};

}  // namespace

TEST_F(AppRun, StartAndQuitLogInOrder) {
    const pid_t pid = Start({}, home_.Root() / "boxes");
    ASSERT_TRUE(WaitForLog("Memory usage:"));  // the main loop's first step
    // Exit code 0 shows that the program handled the signal and left through its normal end; the
    // default action of SIGTERM would have killed it without an exit code.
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
        // Each search starts at the previous match, so a line that appears only before its
        // predecessor counts as missing.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        at = found;
    }
    EXPECT_NE(ReadFile(home_.Root() / "boxes").find("Kestrava|Kestrava Audio Mixer driver not found."),
              std::string::npos);
    EXPECT_TRUE(fs::exists(home_.DataFolder() / "options.xml"));
    EXPECT_EQ(ReadFile(home_.DataFolder() / "loading.gif").substr(0, 6), "GIF89a");
}

// The plug-in hooks are installed: a plug-in in the user's folder loads at start and is released
// once at the end.
TEST_F(AppRun, PluginsOfTheUsersFolderLoadAtStartAndAreReleasedOnceAtTheEnd) {
    const fs::path plugin = home_.DataFolder() / "plugins" / "image.so";
    fs::create_directories(plugin.parent_path());
    fs::copy_file(fs::path(KV_TEST_PLUGIN_DIR) / "image.so", plugin);
    const fs::path journal = home_.Root() / "journal";
    // The child takes its environment at the start, so the variable must be set before Start and
    // can be removed right after it, which keeps it from later children.
    setenv("KV_PLUGIN_JOURNAL", journal.c_str(), 1);
    const pid_t pid = Start({}, home_.Root() / "boxes");
    unsetenv("KV_PLUGIN_JOURNAL");
    ASSERT_TRUE(WaitForLog("Kestrava started"));
    kill(pid, SIGTERM);
    ASSERT_EQ(Wait(pid), 0);

    const std::string log = Log();
    const size_t loaded = log.find("Successfully loaded \"" + plugin.string() + "\"");
    // If the load message is missing, find gives npos, the largest size_t, and the comparison
    // fails as it should.
    EXPECT_LT(loaded, log.find("Kestrava started")) << log;
    // Comparing the whole journal also catches a second load or release, not just a missing one.
    EXPECT_EQ(ReadFile(journal), "onLoad Test plugin\nrelease Test plugin\n");
}

TEST_F(AppRun, SecondInstanceEndsAndLeavesTheFirstAlone) {
    // Each instance gets its own box file, so the boxes of the second can't mix with those of the
    // first.
    const pid_t first = Start({}, home_.Root() / "boxes1");
    ASSERT_TRUE(WaitForLog("Kestrava started"));
    // This copy, taken while only the first instance runs, holds its process id; the second must
    // leave the file identical, and the id must be gone once the first has ended.
    const std::string registry = ReadFile(home_.Root() / ".config/Kestrava/registry");
    ASSERT_NE(registry.find(std::to_string(first)), std::string::npos);

    const pid_t second = Start({}, home_.Root() / "boxes2");
    EXPECT_EQ(Wait(second), 0);
    EXPECT_EQ(ReadFile(home_.Root() / "boxes2"), "Kestrava exception|Kestrava is already running.\n");
    EXPECT_EQ(ReadFile(home_.Root() / ".config/Kestrava/registry"), registry);

    kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(ReadFile(home_.Root() / ".config/Kestrava/registry").find(std::to_string(first)), std::string::npos);
}

TEST_F(AppRun, InstallSwitchRunsTheDeviceToolOnly) {
    const fs::path script = home_.Root() / "devcon";
    const fs::path record = home_.Root() / "devcon.log";
    // Stands in for the device tool: printf repeats its format for each argument and echo ends the
    // line, so a call with remove and *kestrava* is recorded as "remove;*kestrava*;". Appending
    // keeps several calls in order.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s;' \"$@\" >> '" << record.string() << "'\necho >> '"
                          << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("KESTRAVA_DEVCON", script.c_str(), 1);
    // The mixed case and the other switch in front show that the install switch is found whatever
    // its case or position.
    const pid_t pid = Start({"--x", "/InStAlL"}, home_.Root() / "boxes");
    const int code = Wait(pid);
    // Comes before the assertion, which would leave the test on failure with the variable still
    // set.
    unsetenv("KESTRAVA_DEVCON");
    ASSERT_EQ(code, 0);

    const std::string exeFolder = fs::path(KV_APP_DRIVER).parent_path().string();
    EXPECT_EQ(ReadFile(record), "remove;*kestrava*;\ninstall;" + exeFolder +
                                    "/driver/video/x64/Win10/kestrava_hd_driver.inf;kestrava_hd_driver;\ninstall;" +
                                    exeFolder + "/driver/audio/x64/Win10/KestravaAudio.inf;KestravaAudio;\n");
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
    // With this set the driver installs no scripted answers, so the question really stays open.
    setenv("KV_TEST_REAL_BOXES", "1", 1);
    for (const auto& signals : cases) {
        SCOPED_TRACE(signals.size() == 1 ? strsignal(signals[0]) : "two signals");
        // An old log would satisfy the waits below at once with lines from the previous case.
        fs::remove(home_.DataFolder() / "kestrava.log");
        const pid_t pid = Start({}, home_.Root() / "boxes");
        ASSERT_TRUE(WaitForLog("Failed to open audio driver"));
        // The signal must arrive while the question is on screen, so the log line alone is not
        // enough.
        ASSERT_TRUE(WaitForWindow("Kestrava")) << Log();

        const auto sent = std::chrono::steady_clock::now();
        for (int signal : signals) kill(pid, signal);
        // Waits longer than the 5 s allowed, so an end after 7 s, say, is still measured and
        // reported as too slow.
        const int code = Wait(pid, 10s);
        const auto took = std::chrono::steady_clock::now() - sent;
        ASSERT_EQ(code, 0) << Log();
        EXPECT_LT(took, 5s);

        const std::string log = Log();
        const size_t exception = log.find("Exception: \"Kestrava Audio Mixer driver not found.\"");
        // Searching from the exception onwards proves that the program finished after the
        // question, not before it.
        const size_t finished = log.find("Kestrava finished\r\n", exception);
        ASSERT_NE(exception, std::string::npos) << log;
        ASSERT_NE(finished, std::string::npos) << log;
        EXPECT_TRUE(log.ends_with("Destroying global log object\r\n")) << log;
        EXPECT_EQ(log.find("Kestrava started"), std::string::npos);
        EXPECT_TRUE(fs::exists(home_.DataFolder() / "options.xml"));
    }
    unsetenv("KV_TEST_REAL_BOXES");
}

// A first start with an empty project: about 2 s after the start the seven tip pictures are in the
// data folder and no chat client runs; the next start writes a deleted picture again and keeps
// a changed one.
TEST_F(AppRun, TheTipPicturesComeAfterTheStartAndADeletedOneComesBack) {
    // Linux lists each thread of a process under its task folder, and comm holds the thread's name
    // followed by a newline, hence the newline in the comparison.
    const auto countChatThreads = [](pid_t pid) {
        int count = 0;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
            if (ReadFile(task.path() / "comm") == "chat client\n") ++count;
        return count;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Without this the second run would find the first run's notifier line and go on too
        // early.
        fs::remove(home_.DataFolder() / "kestrava.log");
        const pid_t pid = Start({}, home_.Root() / "boxes");
        ASSERT_TRUE(WaitForLog("Finished initializing chat notifier")) << Log();
        EXPECT_EQ(countChatThreads(pid), 0);
        kill(pid, SIGTERM);
        ASSERT_EQ(Wait(pid), 0);
        const std::string log = Log();
        EXPECT_LT(log.find("Kestrava started"), log.find("Initializing chat notifier")) << log;
        if (run == 0) {
            for (int n = 1; n <= 7; ++n)
                EXPECT_EQ(ReadFile(home_.DataFolder() / ("img0" + std::to_string(n) + ".gif")).substr(0, 6), "GIF89a") << n;
            // Both changes are made after the first run has ended, so only the second run can
            // react to them: img03 must return as a GIF, while img05 must still read "mine"
            // although that is no valid picture.
            fs::remove(home_.DataFolder() / "img03.gif");
            std::ofstream(home_.DataFolder() / "img05.gif", std::ios::trunc) << "mine";
        }
    }
    EXPECT_EQ(ReadFile(home_.DataFolder() / "img03.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(ReadFile(home_.DataFolder() / "img05.gif"), "mine");
}
