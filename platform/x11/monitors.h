#pragma once
// The monitors the X server reports through RandR 1.5, including monitors defined without an
// output (`xrandr --setmonitor NAME geometry none`). A monitor's id is the atom of its name: it
// stays the same while the monitor exists and is what the rest of the program stores.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::x11 {

class Connection;

struct MonitorInfo {
    uint64_t id = 0;
    std::string name;
    gfx::RectI rect;  // in root-window coordinates
    bool primary = false;
};

// The active monitors in the server's order; empty when RandR is missing or the call fails.
std::vector<MonitorInfo> ListMonitors(Connection& connection);

// What a screen capture shows: the monitor with the id, else the primary monitor; nothing when
// neither exists (the caller then takes the whole root window, as a screen without a primary
// monitor has no better stand-in for it).
std::optional<MonitorInfo> ChooseMonitor(const std::vector<MonitorInfo>& monitors, uint64_t id);

// The size of the root window of the default screen; empty when the connection is not valid.
gfx::RectI RootRectangle(Connection& connection);

}  // namespace platform::x11
