// The program as a process, quit while a channel connects to a listener that takes the TCP
// connection and never answers: it ends in order within 5 s, "Kestrava finished" its last line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "app_process.h"
#include "base/registry.h"

using namespace app_process;

namespace {

// A TCP listener on 127.0.0.1 that never accepts: the kernel completes each handshake into its
// backlog, so a client connects and then waits for an answer that never comes.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (fd_ >= 0) close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class AppQuitLive : public AppProcessTest {};

TEST_F(AppQuitLive, AQuitWhileAChannelConnectsToASilentListenerEndsInOrderWithin5Seconds) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test";
    SilentListener listener;
    ASSERT_NE(listener.Port(), 0);
    const fs::path project = home_.Root() / "silent.xml";
    std::ofstream(project) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"Silent\" ver=\"1.4\">"
                              "<streams><stream channel=\"8\" name=\"Silent\" url=\"rtmp://127.0.0.1:"
                           << listener.Port()
                           << "/app\" key=\"k\" user=\"\" pass=\"\" token=\"\" preset=\"-03\" active=\"1\"></stream>"
                              "</streams></project>\n";
    ASSERT_TRUE(WriteRegistryString(kRegLastProject, project.string()));

    // "/benchmark" sends the channels live as the GO LIVE button would.
    const pid_t pid = Start({"/benchmark"}, home_.Root() / "boxes");
    ASSERT_TRUE(WaitForLog("Starting stream 0")) << Log();
    ASSERT_TRUE(WaitForLog("Memory usage:")) << Log();  // the main loop runs
    kill(pid, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(pid, 10s), 0) << Log();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);

    const std::string log = Log();
    EXPECT_EQ(log.find("did not stop"), std::string::npos) << log;
    EXPECT_EQ(log.find("detached"), std::string::npos) << log;
    const std::string ending = "Kestrava finished\r\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
}

}  // namespace
