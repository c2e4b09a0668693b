/*
 * Checks the process queries against the test's own process and a forked child: memory in use,
 * processor times, lookup by executable name, parent and kill.
 */
#include "platform/sys/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "tests/tools/wait_for.h"

using namespace platform::sys;

TEST(Process, WorkingSetGrowsWhenMemoryIsTouched) {
    uint64_t before = WorkingSetBytes();
    EXPECT_GT(before, 0u);
    // Filling with 1 writes to all 64 MiB, so the pages become resident; only half of that growth
    // is demanded, which leaves room for other changes.
    std::vector<char> block(64 << 20, 1);
    EXPECT_GT(WorkingSetBytes(), before + (32u << 20));
    EXPECT_EQ(block[1234], 1);
}

TEST(Process, CpuTimesMoveForward) {
    CpuTimes a, b;
    ASSERT_TRUE(ReadCpuTimes(a));
    volatile double x = 0;
    for (int i = 0; i < 50000000; ++i) x = x + i * 0.5;
    ASSERT_TRUE(ReadCpuTimes(b));
    EXPECT_GT(b.process, a.process);
    EXPECT_GE(b.system, a.system);
}

TEST(Process, FindsAndKillsChildByExecutableName) {
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until the child has become the sleep program.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        // The name comes from the running image, since /bin/sleep may be a link to a program named
        // otherwise.
        const std::vector<pid_t> found = ProcessesByExecutableName(ImagePathOf(child).filename().string());
        return std::find(found.begin(), found.end(), child) != found.end();
    }, std::chrono::seconds(5)));
    EXPECT_EQ(ParentProcessOf(child), CurrentProcessId());
    EXPECT_TRUE(KillProcess(child));
    int status = 0;
    // Until it is reaped, a killed child remains as a zombie that still has a parent, so the
    // checks below must follow this.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(ImagePathOf(child).empty());
    EXPECT_EQ(ParentProcessOf(child), 0);
    // For the system call kill, 0 means the caller's whole process group.
    EXPECT_FALSE(KillProcess(0));
}
