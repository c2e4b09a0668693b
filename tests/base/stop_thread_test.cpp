#include "base/stop_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/logfile.h"

using platform::sys::StopToken;
using platform::sys::Thread;

namespace {
std::string GlobalLogText() {
    std::stringstream s;
    s << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    return s.str();
}
}  // namespace

TEST(StopThread, CooperativeThreadEndsWithoutLogLine) {
    Thread t;
    t.Start("polite", [](const StopToken& stop) { while (!stop.SleepFor(10)) {} });
    StopThread(t);
    EXPECT_FALSE(t.Joinable());
    EXPECT_EQ(GlobalLogText().find("Thread \"polite\""), std::string::npos);
    StopThread(t);  // a thread that is not running is left alone
}

TEST(StopThread, StubbornThreadIsLoggedAndDetached) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    Thread t;
    t.Start("stubborn", [release](const StopToken&) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    StopThread(t, 30);
    EXPECT_FALSE(t.Joinable());
    EXPECT_NE(GlobalLogText().find("Thread \"stubborn\" did not end within 30 ms; detached\r\n"), std::string::npos);
    release->store(true);
}
