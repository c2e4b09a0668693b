// Every way a user ends the running program on a desktop - SIGTERM (end of the session), SIGINT
// (Ctrl+C) and the window manager's close - quits in order through the main window's quit
// action: the same shut-down lines, "Last Project" stored, a normal exit status. A quit while a
// channel is still connecting ends as soon.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// A TCP server on 127.0.0.1 that takes connections and never says a word.
class MuteServer {
public:
    MuteServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~MuteServer() {
        if (client_ >= 0) close(client_);
        if (fd_ >= 0) close(fd_);
    }
    int Port() const { return port_; }
    bool AcceptWithin(std::chrono::milliseconds limit) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(limit.count())) != 1) return false;
        client_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    int port_ = 0;
};

TEST(QuitWhileConnecting, EndsInOrderWithinFiveSeconds) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test";
    AppTestHome home;
    MuteServer server;
    ASSERT_GT(server.Port(), 0);
    const std::filesystem::path project = home.Root() / "connecting.xml";
    std::ofstream(project) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project name=\"connecting\" ver=\"1.4\">"
                              "<streams><stream channel=\"8\" name=\"Mute\" url=\"rtmp://127.0.0.1:"
                           << server.Port()
                           << "/live\" key=\"k\" user=\"\" pass=\"\" token=\"\" preset=\"-03\" active=\"1\"></stream>"
                              "</streams></project>\n";
    std::filesystem::create_directories(home.Root() / ".config/Kestrava");
    std::ofstream(home.Root() / ".config/Kestrava/registry")
        << "Kestrava registry 1\nsz Last%20Project " << project.string() << "\n";

    // "/benchmark" goes live with the project's channels as soon as the program has started.
    const pid_t pid = app_process::StartDriver({"/benchmark"}, home.Root() / "boxes");
    ASSERT_TRUE(server.AcceptWithin(60s)) << ReadFile(home.DataFolder() / "kestrava.log");
    const auto quit = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    ASSERT_EQ(app_process::WaitForExit(pid, 30s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 5s);

    const std::string log = ReadFile(home.DataFolder() / "kestrava.log");
    size_t at = 0;
    for (const char* line : {"Kestrava started", "[Mute] Sample ffmpeg command line", "Kestrava finished"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        at = found;
    }
    // Nothing of the stream or its threads is written after the program said it finished.
    const std::string after = log.substr(log.find('\n', at) + 1);
    EXPECT_EQ(after.find('\n'), after.rfind('\n')) << after;
    EXPECT_NE(after.find("Destroying global log object"), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(Routes, QuitRoute,
                         ::testing::Values(Route::kSigterm, Route::kSigint, Route::kWindowManagerClose),
                         [](const auto& info) {
                             return info.param == Route::kSigterm  ? std::string("Sigterm")
                                    : info.param == Route::kSigint ? std::string("Sigint")
                                                                   : std::string("WindowManagerClose");
                         });

}  // namespace
