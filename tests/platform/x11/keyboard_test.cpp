// The Shift and Ctrl states as the X server reports them, with the key pressed through the XTEST extension.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/x11/keyboard.h"

TEST(Keyboard, ShiftHeldFollowsTheServer) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    // The key is released before any expectation runs, with both states kept in variables. A key
    // left down would stay held in the server and disturb the tests that follow.
    ASSERT_EQ(std::system("xdotool keydown Shift_L"), 0);
    const bool held = platform::x11::IsShiftHeld();
    const bool controlWithShift = platform::x11::IsControlHeld();
    ASSERT_EQ(std::system("xdotool keyup Shift_L"), 0);
    EXPECT_TRUE(held);
    EXPECT_FALSE(controlWithShift);
    EXPECT_FALSE(platform::x11::IsShiftHeld());
}

TEST(Keyboard, ControlHeldFollowsTheServer) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    ASSERT_EQ(std::system("xdotool keydown Control_L"), 0);
    const bool held = platform::x11::IsControlHeld();
    // Control is still down here, which shows that the two modifiers are told apart.
    const bool shiftWithControl = platform::x11::IsShiftHeld();
    ASSERT_EQ(std::system("xdotool keyup Control_L"), 0);
    EXPECT_TRUE(held);
    EXPECT_FALSE(shiftWithControl);
    EXPECT_FALSE(platform::x11::IsControlHeld());
}

TEST(Keyboard, NoDisplayMeansNotHeld) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    // A display number with no server behind it, so both queries must answer false rather than
    // fail.
    setenv("DISPLAY", ":9999", 1);
    EXPECT_FALSE(platform::x11::IsShiftHeld());
    EXPECT_FALSE(platform::x11::IsControlHeld());
    // An unset variable and an empty one are restored differently.
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
}
