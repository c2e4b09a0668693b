/*
 * Covers the text format of a per-user key and value store and how its file behaves on disk. The
 * format tests call Serialize and Parse directly, while the fixture tests go through
 * RegistryStore::ForUser and look at the file it leaves. Tests that need a second process start
 * the helper with Spawn, which hands back a pid and the read end of a pipe on the helper's stdout.
 * Its caller must reap the one and close the other; RunHelper does both for helpers that run to
 * their end, and tests that overlap with a helper do it themselves.
 */
#include "platform/sys/registry_store.h"

#include <fcntl.h>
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

#include "platform/sys/folders.h"
#include "tests/fixtures/scratch_config_home.h"

// POSIX leaves this declaration to the program. Spawn passes it on so that the helper inherits the
// test's XDG_CONFIG_HOME and opens the same store file.
extern char** environ;

using platform::sys::RegistryStore;
namespace fs = std::filesystem;

namespace {

// Every test gets its own store under a fresh XDG_CONFIG_HOME.
class RegistryStoreTest : public kvtest::ScratchConfigHomeTest {
protected:
    fs::path StoreFile() const { return root_ / "Kestrava" / "registry"; }

    // Goes around the store to plant arbitrary bytes. The folder is created first because no store
    // may have been used yet, and binary mode keeps the bytes unchanged.
    void WriteRaw(const std::string& bytes) {
        fs::create_directories(StoreFile().parent_path());
        std::ofstream(StoreFile(), std::ios::binary) << bytes;
    }

    // A file that is missing and one that is empty both come back as an empty string.
    std::string ReadRaw() const {
        std::ifstream in(StoreFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

};

// The helper is looked up beside the running test binary, so the build has to place both in one
// folder.
fs::path HelperPath() { return platform::sys::ExecutableFolder() / "registry_helper"; }

// A pid of -1 means that no helper was started.
struct Spawned {
    pid_t pid = -1;
    int out = -1;  // the helper's stdout
};

Spawned Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string path = HelperPath().string();
    argv.push_back(path.data());
    // posix_spawn wants writable char pointers, so the arguments are copied. The vector must not
    // grow once argv points into its strings.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipefd[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes on descriptor
    // 1 does not carry the flag, so the helper's stdout stays open.
    if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    Spawned s;
    // posix_spawn returns the error number itself, and the pid is unspecified after a failure,
    // hence the reset to -1.
    if (posix_spawn(&s.pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go, or the pipe never reports end of file and the read loop in
    // RunHelper would hang.
    close(pipefd[1]);
    s.out = pipefd[0];
    return s;
}

// Does a single read, which blocks until data or end of file arrives. End of file and a read error
// both give an empty string.
std::string ReadSome(int fd) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Runs the helper to its end: exit code and everything it printed.
std::pair<int, std::string> RunHelper(const std::vector<std::string>& args) {
    Spawned s = Spawn(args);
    if (s.pid < 0) return {-1, {}};
    // The output is drained before waitpid, since a helper blocked on a full pipe would never
    // exit.
    std::string out, part;
    while (!(part = ReadSome(s.out)).empty()) out += part;
    close(s.out);
    int status = 0;
    waitpid(s.pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace

TEST(RegistryStoreFormat, RoundTripKeepsEveryByte) {
    RegistryStore::Values values;
    values["Last Project"] = std::string("/home/u/My Projects/100% new\nline\t\xC3\xA9.kvp");
    values["empty"] = std::string();
    // The largest 32-bit value; 4294967296, one more, is among the refused texts in the next test.
    values["procid"] = uint32_t{4294967295u};
    // The name itself looks like an escape sequence and must come back as these characters, not
    // decoded.
    values["name with %41"] = uint32_t{0};
    auto parsed = RegistryStore::Parse(RegistryStore::Serialize(values));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, values);
}

TEST(RegistryStoreFormat, DamagedTextIsRefused) {
    std::string good = RegistryStore::Serialize({{"a", std::string("x")}, {"b", uint32_t{7}}});
    const std::string cases[] = {
        "garbage",
        std::string("\x00\x01\x02", 3),
        "Kestrava registry 2\n",
        good.substr(0, good.size() - 3),  // cut while written
        "Kestrava registry 1\nsz a\n",
        "Kestrava registry 1\nsz a b c\n",
        "Kestrava registry 1\ndword a -1\n",
        "Kestrava registry 1\ndword a 4294967296\n",
        "Kestrava registry 1\nsz a %4\n",
        "Kestrava registry 1\nsz a %zz\n",
        "Kestrava registry 1\nblob a 1\n",
        "Kestrava registry 1\nsz  x\n",
    };
    for (const auto& text : cases) EXPECT_FALSE(RegistryStore::Parse(text)) << text;
    // The uncut text parses, so its shortened form above is refused because of the cut. Empty text
    // counts as a valid store.
    EXPECT_TRUE(RegistryStore::Parse(good));
    EXPECT_TRUE(RegistryStore::Parse(""));
}

TEST_F(RegistryStoreTest, FirstReadCreatesTheStoreAndValuesKeepTheirTypes) {
    RegistryStore store = RegistryStore::ForUser();
    EXPECT_EQ(store.File(), StoreFile());
    // Making the store object touches nothing on disk; the read that follows creates the file even
    // though the value is missing.
    EXPECT_FALSE(fs::exists(StoreFile()));
    EXPECT_FALSE(store.ReadString("Last Project"));
    EXPECT_TRUE(fs::exists(StoreFile()));
    EXPECT_EQ((fs::status(StoreFile()).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(store.WriteString("Last Project", "/p/a.kvp"));
    EXPECT_TRUE(store.WriteDword("procid", 1234));
    EXPECT_EQ(store.ReadString("Last Project"), "/p/a.kvp");
    EXPECT_EQ(store.ReadDword("procid"), 1234u);
    EXPECT_FALSE(store.ReadDword("Last Project"));  // wrong type reads as missing
    EXPECT_FALSE(store.ReadString("procid"));
    // Names are case-sensitive.
    EXPECT_FALSE(store.ReadString("last project"));

    EXPECT_TRUE(store.Delete("procid"));
    EXPECT_FALSE(store.ReadDword("procid"));
    EXPECT_TRUE(store.Delete("procid"));  // already gone
    EXPECT_EQ(store.ReadString("Last Project"), "/p/a.kvp");
    EXPECT_FALSE(fs::exists(StoreFile().string() + ".tmp"));
}

TEST_F(RegistryStoreTest, ValuesSurviveIntoAnotherProcess) {
    ASSERT_TRUE(fs::exists(HelperPath()));
    RegistryStore store = RegistryStore::ForUser();
    ASSERT_TRUE(store.WriteString("ucid", "1f0c-abc"));
    EXPECT_EQ(RunHelper({"read-string", "ucid"}), std::make_pair(0, std::string("1f0c-abc")));
    EXPECT_EQ(RunHelper({"read-string", "absent"}).first, 1);

    EXPECT_EQ(RunHelper({"write-string", "Downloaded Update", "setup 1.2.3.bin"}).first, 0);
    // The store object is older than the helper's write, so this holds only if a read goes back to
    // the file.
    EXPECT_EQ(store.ReadString("Downloaded Update"), "setup 1.2.3.bin");
    EXPECT_EQ(store.ReadString("ucid"), "1f0c-abc");
}

// Three writers, one of them another process, each add 60 names of their own to one file. An
// update based on a stale copy would drop somebody's names, so all 180 are checked.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing) {
    RegistryStore store = RegistryStore::ForUser();
    Spawned other = Spawn({"write-many", "other", "60"});
    ASSERT_GT(other.pid, 0);
    std::thread inProcess([] {
        RegistryStore mine = RegistryStore::ForUser();
        for (int i = 0; i < 60; ++i) mine.WriteDword("thread" + std::to_string(i), static_cast<uint32_t>(i));
    });
    for (int i = 0; i < 60; ++i) store.WriteDword("main" + std::to_string(i), static_cast<uint32_t>(i));
    inProcess.join();
    int status = 0;
    // The pipe can stay unread here because write-many prints nothing.
    waitpid(other.pid, &status, 0);
    close(other.out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* prefix : {"other", "thread", "main"})
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(store.ReadDword(prefix + std::to_string(i)), static_cast<uint32_t>(i)) << prefix << i;
}

TEST_F(RegistryStoreTest, ReadersAndKilledWritersOnlySeeWholeFiles) {
    RegistryStore store = RegistryStore::ForUser();
    // A large value makes each rewrite take longer, and filling it with one letter makes a mix of
    // two writes visible.
    constexpr size_t kSize = 200000;
    ASSERT_TRUE(store.WriteString("big", std::string(kSize, 'A')));
    // Different delays let the kill land at different points of the writer's loop.
    for (int delayMs : {3, 11, 17, 29}) {
        Spawned writer = Spawn({"write-loop", "big", std::to_string(kSize)});
        ASSERT_GT(writer.pid, 0);
        // Blocks until the helper is about to enter its loop, so the delay does not include
        // process start-up.
        EXPECT_EQ(ReadSome(writer.out), "started\n");
        // readers meanwhile only ever see whole files
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        while (std::chrono::steady_clock::now() < until) {
            auto seen = store.ReadString("big");
            ASSERT_TRUE(seen && seen->size() == kSize) << "a reader saw a partial store";
        }
        // SIGKILL cannot be caught, so the writer gets no chance to clean up.
        kill(writer.pid, SIGKILL);
        waitpid(writer.pid, nullptr, 0);
        close(writer.out);
        auto value = store.ReadString("big");
        ASSERT_TRUE(value) << "store damaged after a kill at " << delayMs << " ms";
        ASSERT_EQ(value->size(), kSize);
        // The kill may fall before or after a replacement, so either letter is right, but never
        // both in one value.
        EXPECT_TRUE(*value == std::string(kSize, 'A') || *value == std::string(kSize, 'B'));
    }
    // the next writer is not blocked by the dead one's lock or temporary file
    EXPECT_TRUE(store.WriteString("after", "ok"));
    EXPECT_EQ(store.ReadString("after"), "ok");
}

TEST_F(RegistryStoreTest, GarbageReadsEmptyAndIsRepairedByTheNextWrite) {
    const std::string garbage[] = {
        std::string("\x89PNG\r\n\x1a\n\x00\x00", 10),
        "[Settings]\nLast Project=/x\n",
        std::string(2 << 20, 'x'),  // larger than any store
    };
    for (const auto& bytes : garbage) {
        WriteRaw(bytes);
        RegistryStore store = RegistryStore::ForUser();
        EXPECT_FALSE(store.ReadString("Last Project"));
        EXPECT_EQ(ReadRaw(), bytes);  // reading changes nothing
        EXPECT_TRUE(store.WriteDword("procid", 5));
        EXPECT_EQ(store.ReadDword("procid"), 5u);
        EXPECT_TRUE(RegistryStore::Parse(ReadRaw()));
        EXPECT_FALSE(store.ReadString("Last Project"));
    }
    // a folder where the file should be is not a store either, and nothing crashes
    fs::remove(StoreFile());
    fs::create_directories(StoreFile());
    RegistryStore store = RegistryStore::ForUser();
    EXPECT_FALSE(store.ReadString("x"));
    EXPECT_FALSE(store.WriteString("x", "y"));
}
