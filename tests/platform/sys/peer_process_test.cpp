#include "platform/sys/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/tools/wait_for.h"

using platform::sys::PeerProcess;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

struct PeerFixture : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("kv_peer_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(PeerFixture, KillingTheGroupEndsWhatThePeerStartedToo) {
    const fs::path pids = folder / "pids";
    PeerProcess peer;
    // The shell starts a grandchild in its group, writes both ids, then waits.
    ASSERT_TRUE(peer.Start("/bin/sh", {"-c", "sleep 60 & echo $$ $! > " + pids.string() + ".tmp; mv " +
                                                 pids.string() + ".tmp " + pids.string() + "; wait"}));
    EXPECT_FALSE(peer.Start("/bin/true", {})) << "one peer per object";
    ASSERT_TRUE(kvtest::WaitUntil([&] { return fs::exists(pids); }));
    pid_t leader = 0, grandchild = 0;
    std::istringstream(ReadFile(pids)) >> leader >> grandchild;
    EXPECT_EQ(leader, peer.Pid());
    EXPECT_EQ(::getpgid(leader), leader) << "the peer leads a group of its own";
    EXPECT_EQ(::getpgid(grandchild), leader);
    peer.KillGroup();
    EXPECT_FALSE(peer.Started());
    EXPECT_EQ(::kill(leader, 0), -1) << "the leader is reaped";
    // The grandchild is not ours to reap; it is gone once it is no longer running.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    }));
    peer.KillGroup();  // twice: nothing left to do
}

// How a peer ended, without waiting: its exit code, or 128 + the signal; a leader seen ending
// still has the rest of its group killed by KillGroup.
TEST_F(PeerFixture, EndedTellsHowThePeerEndedAndWaitForEndIsBounded) {
    const struct {
        const char* script;
        std::optional<int> exit;
    } cases[] = {{"exit 3", 3}, {"exit 0", 0}, {"kill -9 $$", 128 + SIGKILL}, {"sleep 60", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PeerProcess peer;
        EXPECT_EQ(peer.Ended(), std::nullopt) << "none started";
        ASSERT_TRUE(peer.Start("/bin/sh", {"-c", c.script}));
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(peer.WaitForEnd(c.exit ? 10000 : 200), c.exit);
        EXPECT_GE(std::chrono::steady_clock::now() - before, c.exit ? std::chrono::milliseconds(0) : std::chrono::milliseconds(200));
        EXPECT_EQ(peer.Ended(), c.exit) << "asked again";
        peer.KillGroup();
        EXPECT_FALSE(peer.Started());
    }
    const fs::path pid = folder / "pid";
    PeerProcess leaderGone;
    ASSERT_TRUE(leaderGone.Start("/bin/sh", {"-c", "sleep 60 & echo $! > " + pid.string() + ".tmp; mv " + pid.string() +
                                                      ".tmp " + pid.string() + "; exit 5"}));
    ASSERT_EQ(leaderGone.WaitForEnd(10000), 5);
    pid_t left = 0;
    std::istringstream(ReadFile(pid)) >> left;
    ASSERT_GT(left, 0);
    leaderGone.KillGroup();
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(left) + "/stat");
        std::string id, name, state;
        return !(stat >> id >> name >> state) || state == "Z";
    })) << "what the leader left in its group";
}

TEST_F(PeerFixture, InheritsOnlyStderrAndReadsNothingFromOurStdin) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec, as a careless library leaves one
    ASSERT_GE(leaked, 0);
    const fs::path out = folder / "fds";
    PeerProcess peer;
    // The listing first, so that only its own descriptor is added to what the peer got.
    const std::string script = "import os\nfds = os.listdir('/proc/self/fd')\nstdin = os.readlink('/proc/self/fd/0')\n"
                               "open('" + out.string() + ".tmp', 'w').write('\\n'.join(fds + [stdin]) + '\\n')\n"
                               "os.rename('" + out.string() + ".tmp', '" + out.string() + "')\n";
    ASSERT_TRUE(peer.Start("/usr/bin/python3", {"-c", script}));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return fs::exists(out); }));
    peer.KillGroup();
    ::close(leaked);
    std::istringstream lines(ReadFile(out));
    std::string line, last;
    int highest = -1;
    while (std::getline(lines, line)) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) highest = std::max(highest, std::stoi(line));
        last = line;
    }
    // 0-2, plus the one the listing itself opens; never ours.
    EXPECT_LE(highest, 3);
    EXPECT_EQ(last, "/dev/null");
}

// Handed-over descriptors arrive as 3, 4, ... in order, also when ours sit on exactly the numbers
// they go to but swapped (placing one must not overwrite the other), and nothing else comes along.
TEST_F(PeerFixture, HandsOverDescriptorsInOrderAndCanSilenceStderr) {
    int toPeer[2], fromPeer[2];
    ASSERT_EQ(::pipe2(toPeer, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromPeer, O_CLOEXEC), 0);
    // Ours on 4 (its input) and 3 (its output): the swap of what the peer must see.
    const int input = ::fcntl(toPeer[0], F_DUPFD_CLOEXEC, 100), output = ::fcntl(fromPeer[1], F_DUPFD_CLOEXEC, 100);
    for (const int fd : {toPeer[0], fromPeer[1]}) ::close(fd);
    ASSERT_GE(::dup3(output, 3, O_CLOEXEC), 0);
    ASSERT_GE(::dup3(input, 4, O_CLOEXEC), 0);
    ::close(input);
    ::close(output);
    const fs::path fds = folder / "fds", errors = folder / "stderr";
    // Our stderr on a file for the while, to see that the peer's noise does not reach it.
    const int ourStderr = ::dup(2);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(errorFile, 2);
    ::close(errorFile);
    PeerProcess peer;
    // Says something on stderr, lists its descriptors, then copies what arrives on 3 to 4.
    const std::string script = "import os, sys\nsys.stderr.write('noise\\n')\nsys.stderr.flush()\n"
                               "fds = ' '.join(sorted(os.listdir('/proc/self/fd')))\nopen('" + fds.string() +
                               "', 'w').write(fds)\nos.write(4, os.read(3, 100))\n";
    ASSERT_TRUE(peer.Start("/usr/bin/python3", {"-c", script}, {.descriptors = {4, 3}, .silenceStderr = true}));
    ::close(3);
    ::close(4);
    ASSERT_EQ(::write(toPeer[1], "ping", 4), 4);
    char answer[8] = {};
    ASSERT_EQ(::read(fromPeer[0], answer, sizeof answer), 4);
    EXPECT_STREQ(answer, "ping");
    peer.KillGroup();
    ::dup2(ourStderr, 2);
    ::close(ourStderr);
    EXPECT_EQ(ReadFile(errors), "");
    // 0-4 and the one the listing opens.
    EXPECT_EQ(ReadFile(fds), "0 1 2 3 4 5");
    ::close(toPeer[1]);
    ::close(fromPeer[0]);
}

TEST_F(PeerFixture, RefusesRelativeOrMissingPrograms) {
    PeerProcess peer;
    EXPECT_FALSE(peer.Start("sh", {}));
    EXPECT_FALSE(peer.Start(folder / "missing", {}));
    EXPECT_FALSE(peer.Started());
}

}  // namespace

// A tool run to its end gets none of this program's descriptors beyond the standard three: a
// socket it inherited would stay open after this program closed it.
TEST(RunProgramAndWait, TheToolInheritsOnlyTheStandardDescriptors) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);  // inheritable on purpose
    int exitCode = -1;
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fds[1]);
    ASSERT_TRUE(platform::sys::RunProgramAndWait("/bin/sh", {"-c", probe}, &exitCode));
    EXPECT_EQ(exitCode, 1) << "the tool held descriptor " << fds[1];
    ASSERT_TRUE(platform::sys::RunProgramAndWait("/bin/sh", {"-c", "test -e /proc/self/fd/2"}, &exitCode));
    EXPECT_EQ(exitCode, 0);
    close(fds[0]);
    close(fds[1]);
}
