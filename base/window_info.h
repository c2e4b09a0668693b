#pragma once
// One entry of a window list.
#include <cstdint>
#include <string>

struct WindowInfo {
    uint64_t handle = 0;  // the X11 window id
    std::string title;
    std::string className;
};
