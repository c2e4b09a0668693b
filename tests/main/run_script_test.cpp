// scripts/run as a user stops it: TERM or Ctrl+C (INT) reach kestrava, with or without a $DISPLAY
// of the user's, and the script returns only once kestrava has ended (and only then stops its
// own X server). The script runs from a copy of the tree whose install, build, X server and
// kestrava are stand-ins that record what happens to them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/wait_for.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

void WriteScript(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n" << text;
    fs::permissions(file, fs::perms::owner_all);
}

// A tree holding the real scripts/run beside stand-ins; `events` lists what happened, in order.
class RunScriptTree {
public:
    RunScriptTree() {
        char pattern[] = "/tmp/kv-run-test-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "scripts");
        fs::copy_file(fs::path(std::getenv("KV_SOURCE_DIR")) / "scripts/run", root_ / "scripts/run");
        WriteScript(root_ / "scripts/install-deps", "exit 0\n");
        WriteScript(root_ / "scripts/build", "exit 0\n");
        WriteScript(root_ / "scripts/services/xvfb",
                    "echo \"xvfb $1\" >> '" + Events().string() + "'\n"
                    "[ \"$1\" = start ] && echo 'export DISPLAY=:4242'\nexit 0\n");
        // kestrava: on TERM it says so and ends only once the test lets it (the file "release"),
        // so that the test sees whether the script waits for it.
        WriteScript(root_ / "build/bin/kestrava",
                    "events='" + Events().string() + "'\n"
                    "release='" + (root_ / "release").string() + "'\n"
                    "trap 'echo \"kestrava got TERM\" >> \"$events\"; while [ ! -e \"$release\" ]; do sleep 0.01; done; "
                    "echo \"kestrava ended\" >> \"$events\"; exit 0' TERM\n"
                    "echo $$ > '" + (root_ / "kestrava.pid").string() + "'\n"
                    "echo \"kestrava started on $DISPLAY\" >> \"$events\"\n"
                    "while :; do sleep 0.01; done\n");
    }
    ~RunScriptTree() {
        // A kestrava the script left running is ended here, not left to the machine.
        if (const int pid = std::atoi(ReadFile(root_ / "kestrava.pid").c_str()); pid > 0) kill(pid, SIGKILL);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Events() const { return root_ / "events"; }
    std::string EventText() const { return ReadFile(Events()); }
    void ReleaseKestrava() const { std::ofstream(root_ / "release") << "go\n"; }

    pid_t Start(const char* display) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("BUILD_DIR=", 0) != 0) env.push_back(entry);
        }
        if (display) env.push_back(std::string("DISPLAY=") + display);
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string script = (root_ / "scripts/run").string();
        char* argv[] = {script.data(), nullptr};
        // As from a terminal: a shell cannot trap a signal it was started ignoring.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, script.c_str(), nullptr, &attributes, argv, envp.data()), 0);
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

private:
    fs::path root_;
};

// The script's exit status once it has ended within the bound; -1 while it still runs.
int ExitStatusWithin(pid_t pid, std::chrono::milliseconds bound) {
    int status = 0;
    int result = -1;
    kvtest::WaitUntil(
        [&] {
            if (waitpid(pid, &status, WNOHANG) != pid) return false;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        bound);
    return result;
}

TEST(RunScript, AStopReachesKestravaAndTheScriptWaitsForIt) {
    const struct {
        const char* display;  // null: the script starts its own X server
        int signal;
    } cases[] = {{":4242", SIGTERM}, {":4242", SIGINT}, {nullptr, SIGTERM}, {nullptr, SIGINT}};
    for (const auto& c : cases) {
        const std::string label = std::string(c.display ? "DISPLAY set, " : "no DISPLAY, ") + strsignal(c.signal);
        RunScriptTree tree;
        const pid_t script = tree.Start(c.display);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return tree.EventText().find("kestrava started on :4242") != std::string::npos; }))
            << label << "\n" << tree.EventText();
        kill(script, c.signal);
        const bool reached = kvtest::WaitUntil(
            [&] { return tree.EventText().find("kestrava got TERM") != std::string::npos; }, std::chrono::seconds(5));
        EXPECT_TRUE(reached) << label;
        if (reached) {
            EXPECT_EQ(ExitStatusWithin(script, std::chrono::milliseconds(200)), -1) << label << ": did not wait";
        }
        tree.ReleaseKestrava();
        const int status = ExitStatusWithin(script, std::chrono::seconds(10));
        if (status == -1) {
            kill(script, SIGKILL);
            waitpid(script, nullptr, 0);
        }
        EXPECT_EQ(status, 0) << label;
        const std::string events = tree.EventText();
        const std::string expected = std::string(c.display ? "" : "xvfb start\n") +
                                     "kestrava started on :4242\nkestrava got TERM\nkestrava ended\n" +
                                     (c.display ? "" : "xvfb stop\n");
        EXPECT_EQ(events, expected) << label;
    }
}

}  // namespace
