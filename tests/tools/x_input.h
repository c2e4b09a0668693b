#pragma once
// The X server's own pointer and keyboard, for tests on the X server of the test run: each call
// runs one xdotool command line and expects it to succeed.
//
//   kvtest::XInput({"mousemove", "120", "80", "click", "1"});
//   kvtest::XInput({"key", "Escape"});
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/run_program.h"

namespace kvtest {

inline void XInput(const std::vector<std::string>& steps) {
    int status = -1;
    ASSERT_TRUE(platform::sys::RunProgramAndWait("/usr/bin/xdotool", steps, &status));
    EXPECT_EQ(status, 0);
}

}  // namespace kvtest
