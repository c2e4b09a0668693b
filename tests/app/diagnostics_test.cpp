/*
 * Compares the diagnostics reports with exact text and exact moments in time. The formatting
 * helpers come first, because the reports are then searched for the same padding, grouped digits
 * and masked addresses. Times are passed in as plain numbers of seconds, so intervals of five
 * minutes are tested without waiting. One test needs real processes: it copies a small system
 * program under another name, starts it directly and through a shell, and reads what the memory
 * report says about each. Stream figures come from a scripted source defined further down.
 */
#include "app/diagnostics.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/sys/process.h"
#include "tests/tools/wait_for.h"

using kestrava::CDiagnostics;

TEST(Diagnostics, DigitsGroupedWithoutLocale) {
    const std::map<uint64_t, std::string> cases = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {16298, "16,298"}, {1234567, "1,234,567"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(kestrava::GroupDigits(value), text) << value;
}

TEST(Diagnostics, LabelsRightAlignedInTwentyCharacters) {
    // The label is padded on the left until it fills twenty characters: "Sent : " has 7, so 13
    // spaces go before it.
    EXPECT_EQ(kestrava::ReportLine("Sent : ", "12", " KiB"), std::string(13, ' ') + "Sent : 12 KiB\r\n");
    EXPECT_EQ(kestrava::ReportLine("Kestrava RAM : ", "7", " MiB"), std::string(5, ' ') + "Kestrava RAM : 7 MiB\r\n");
}

TEST(Diagnostics, StreamAddressesHideKeysAndCredentials) {
    // The last part of the path becomes one asterisk per character, query included, so "key?x=1"
    // gives seven. Credentials before the "@" are masked the same way. An address with only a host
    // has nothing to hide, and in a "tee:" list each address is masked separately.
    const std::map<std::string, std::string> cases = {
        {"rtmp://live.example/app/abc123", "rtmp://live.example/app/******"},
        {"rtmp://user:pw@host/app/key?x=1", "rtmp://*******@host/app/*******"},
        {"tee:rtmp://a/b/k1|rtmp://c/d/k22", "tee:rtmp://a/b/**|rtmp://c/d/***"},
        {"rtmp://host", "rtmp://host"},
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(kestrava::MaskStreamAddress(url), masked) << url;
}

TEST(Diagnostics, MemoryReportFirstAtOnceThenEvery301Seconds) {
    CDiagnostics diagnostics;
    EXPECT_TRUE(diagnostics.WriteMemoryReport(5000));
    // 300 seconds after the first report is still too early. This refused call must not restart
    // the interval, or the call one second later would be refused as well.
    EXPECT_FALSE(diagnostics.WriteMemoryReport(5300));
    EXPECT_TRUE(diagnostics.WriteMemoryReport(5301));
    const std::string report = CDiagnostics::BuildMemoryReport();
    // Searching backwards from position 0 can match only at the start, so the heading has to open
    // the report.
    EXPECT_EQ(report.rfind("Memory usage:\r\n\r\n", 0), 0u);
    EXPECT_NE(report.find(std::string(8, ' ') + "Total RAM : "), std::string::npos);
    EXPECT_NE(report.find("Kestrava CPU : "), std::string::npos);
    EXPECT_EQ(report.find("Browser RAM : "), std::string::npos);  // no page renderer of ours runs
}

// "Browser RAM" counts this program's own page renderers: one it started is reported, one that
// another program started (here a shell) is not, whatever its name.
TEST(Diagnostics, OnlyThisProgramsOwnPageRenderersAreReported) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/kv_diag_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path renderer = std::filesystem::path(folder) / "brovix";
    std::filesystem::copy_file("/bin/sleep", renderer);
    const auto start = [&](bool own) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Run directly, the renderer takes the place of the forked child and has this test as
            // its parent. In the other case the shell starts it in the background, and "wait"
            // keeps the shell alive as its parent. Both end by themselves after 30 seconds.
            if (own)
                execl(renderer.c_str(), "brovix", "30", static_cast<char*>(nullptr));
            else
                execl("/bin/sh", "sh", "-c", (renderer.string() + " 30 & wait").c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child without running the exit
            // handlers and buffered output it inherited from the test program.
            _exit(127);
        }
        return pid;
    };
    // The renderers whose parent is that process.
    const auto renderersOf = [](pid_t parent) {
        std::vector<pid_t> children;
        for (const pid_t pid : platform::sys::ProcessesByExecutableName("brovix"))
            if (platform::sys::ParentProcessOf(pid) == parent) children.push_back(pid);
        return children;
    };
    const pid_t shell = start(false);
    ASSERT_GT(shell, 0);
    // fork returns before the shell has started its child. Without this wait the next check could
    // pass simply because no renderer existed yet.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !renderersOf(shell).empty(); }));
    EXPECT_EQ(CDiagnostics::BuildMemoryReport().find("Browser RAM : "), std::string::npos);
    const pid_t own = start(true);
    ASSERT_GT(own, 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !renderersOf(platform::sys::CurrentProcessId()).empty(); }));
    EXPECT_NE(CDiagnostics::BuildMemoryReport().find("Browser RAM : "), std::string::npos);
    // Killing the shell does not kill its child, and once the shell is gone the child can no
    // longer be found by parent. Its children therefore go first.
    for (const pid_t pid : renderersOf(shell)) kill(pid, SIGKILL);
    for (const pid_t pid : {own, shell}) {
        kill(pid, SIGKILL);
        // Only direct children can be waited for, which is why the shell's renderer is not
        // collected here.
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
}

namespace {

class FakeStreams : public kestrava::IStreamStatsSource {
public:
    int32_t GetStreamCount() override { return 2; }
    bool GetStreamStats(int32_t index, StreamStats& stats) override {
        // The second of the two streams has no figures, and the expected text below has a block
        // for the first one only.
        if (index == 1) return false;
        stats.videoQueued = 3;
        stats.audioQueued = 1;
        stats.videoBytes = 2048 * 1024;
        stats.audioBytes = 1024;
        stats.intervalBitRate = 2500 * 1024;
        // One byte short of 2,401 KiB, to show that the report rounds down to 2,400.
        stats.averageBitRate = 2400 * 1024 + 1023;
        stats.failedWrites = dropped;
        stats.droppedPictures = droppedPictures;
        return true;
    }
    std::string GetStreamUrl(int32_t) override { return "rtmp://ingest.example/live/secret"; }
    uint64_t dropped = 0;
    uint64_t droppedPictures = 0;
};

}  // namespace

TEST(Diagnostics, StreamStatisticsAfterMoreThan300SecondsOfBroadcaster) {
    FakeStreams streams;
    CDiagnostics diagnostics;
    EXPECT_FALSE(diagnostics.WriteStreamStatistics(100, &streams));  // broadcaster appears
    EXPECT_FALSE(diagnostics.WriteStreamStatistics(400, &streams));
    EXPECT_TRUE(diagnostics.WriteStreamStatistics(401, &streams));
    EXPECT_FALSE(diagnostics.WriteStreamStatistics(701, &streams));
    EXPECT_TRUE(diagnostics.WriteStreamStatistics(702, &streams));
    EXPECT_FALSE(diagnostics.WriteStreamStatistics(800, nullptr));   // gone: the interval restarts
    // 400 seconds after the call without a broadcaster, yet nothing is written: the broadcaster
    // counts as newly appeared at 1200, and its interval starts there.
    EXPECT_FALSE(diagnostics.WriteStreamStatistics(1200, &streams));

    const std::string text = CDiagnostics::BuildStreamStatistics(streams);
    // Sent adds video and audio, 2048 + 1 = 2,049 KiB. The whole text is compared, so it also
    // shows that no line for dropped packets appears while the count is zero.
    EXPECT_EQ(text, "Stream statistics:\r\n\r\n" + std::string(11, ' ') +
                        "Stream : rtmp://ingest.example/live/******\r\n" + std::string(6, ' ') +
                        "Video queue : 3 packets\r\n" + std::string(6, ' ') + "Audio queue : 1 packets\r\n" +
                        std::string(13, ' ') + "Sent : 2,049 KiB\r\n" + std::string(10, ' ') +
                        "Bitrate : 2,500 Kibit/s\r\n" + std::string(10, ' ') + "Average : 2,400 Kibit/s\r\n");
    streams.dropped = 7;
    EXPECT_NE(CDiagnostics::BuildStreamStatistics(streams).find(std::string(10, ' ') + "Dropped : 7 packets\r\n"),
              std::string::npos);
    // Pictures a slow encoder had no room for show beside them, only when there are some.
    EXPECT_EQ(CDiagnostics::BuildStreamStatistics(streams).find("Frames dropped"), std::string::npos);
    streams.droppedPictures = 1234;
    // The bitrate label is part of the searched text, which fixes the place of the new line
    // directly before it.
    EXPECT_NE(CDiagnostics::BuildStreamStatistics(streams).find(std::string(3, ' ') + "Frames dropped : 1,234 frames\r\n" +
                                                                std::string(10, ' ') + "Bitrate : "),
              std::string::npos);
}
