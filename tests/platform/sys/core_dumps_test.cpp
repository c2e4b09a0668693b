#include "platform/sys/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTestKey = "live_4711_TestStreamKeyInMemory";
volatile char g_heldKey[64];  // written byte by byte, so the compiler keeps it

// A child that holds a key in its memory, turns dumps off (or not) and then crashes in a folder
// of its own; what the kernel wrote there is returned (empty: no core).
std::string CoreOfACrashedChild(bool userAsksForDumps) {
    const fs::path folder = fs::temp_directory_path() / ("kv-core-" + std::to_string(getpid()) +
                                                       (userAsksForDumps ? "-asked" : "-off"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(3);
        if (userAsksForDumps)
            setenv(platform::sys::kCoreDumpsVariable, "1", 1);
        else
            unsetenv(platform::sys::kCoreDumpsVariable);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        platform::sys::KeepSecretsOutOfCoreDumps();
        for (size_t i = 0; kTestKey[i] != '\0'; ++i) g_heldKey[i] = kTestKey[i];
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string core;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        core.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(folder);
    return core;
}

bool CoresAreWrittenAsFiles() {
    std::ifstream pattern("/proc/sys/kernel/core_pattern");
    std::string text;
    std::getline(pattern, text);
    return !text.empty() && text[0] != '|' && text.find('/') == std::string::npos;
}

}  // namespace

// The crash of a process that held a key leaves no core holding it unless the user asked for
// dumps; asked, the core is there with the key (so the first check can tell).
TEST(CoreDumps, ACrashLeavesNoCoreWithTheKeyUnlessTheUserAsks) {
    if (!CoresAreWrittenAsFiles()) GTEST_SKIP() << "cores go to a collector here, not to a file the test can read";
    EXPECT_EQ(CoreOfACrashedChild(false), "");
    const std::string asked = CoreOfACrashedChild(true);
    if (asked.empty()) GTEST_SKIP() << "this machine writes no core even when asked";
    EXPECT_NE(asked.find(kTestKey), std::string::npos);
}

TEST(CoreDumps, TheProcessIsNotDumpableUnlessTheUserAsks) {
    for (const bool asked : {false, true}) {
        const pid_t child = fork();
        if (child == 0) {
            if (asked)
                setenv(platform::sys::kCoreDumpsVariable, "1", 1);
            else
                unsetenv(platform::sys::kCoreDumpsVariable);
            const bool off = platform::sys::KeepSecretsOutOfCoreDumps();
            _exit(off == !asked && prctl(PR_GET_DUMPABLE) == (asked ? 1 : 0) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "asked " << asked;
    }
}
