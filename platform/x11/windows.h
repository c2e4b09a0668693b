#pragma once
// Top-level windows of the X server: the list a user picks a window to capture from, what each
// window is (title, class, state), and whether it is one a capture should offer. With a window
// manager the list is its _NET_CLIENT_LIST; without one, the viewable root children that are
// not override-redirect (menus, tooltips) and have a title.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::x11 {

class Connection;

struct WindowFacts {
    uint64_t id = 0;
    std::string title;      // _NET_WM_NAME, else WM_NAME, as UTF-8
    std::string className;  // the class part of WM_CLASS
    bool mapped = false;    // viewable, or minimised by a window manager
    bool minimised = false;  // WM_STATE Iconic or _NET_WM_STATE_HIDDEN
    bool shell = false;      // a desktop or dock window (_NET_WM_WINDOW_TYPE)
    bool otherDesktop = false;  // on a virtual desktop that is not shown
    bool own = false;  // made by this process (_NET_WM_PID on this machine), e.g. our own Qt windows
};

// Whether a capture offers the window: not part of the shell, titled, mapped, and on the shown
// desktop (a window on another desktop counts as hidden by the shell).
bool IsCapturable(const WindowFacts& window);

// The top-level windows in the window manager's order (else stacking order, bottom first).
std::vector<WindowFacts> ListTopLevelWindows(Connection& connection);
// Only those a capture offers.
std::vector<WindowFacts> ListCapturableWindows(Connection& connection);

// What the server says of one window; nothing when it does not exist (any more).
std::optional<WindowFacts> ReadWindowFacts(Connection& connection, uint64_t window);
bool WindowAlive(Connection& connection, uint64_t window);
// The window's size without its frame; a minimised window keeps its normal size. Nothing when
// the window is gone.
std::optional<gfx::SizeI> WindowSize(Connection& connection, uint64_t window);

// Maps the window (a window manager restores a minimised one) without giving it the focus;
// best effort.
void ShowWindowWithoutActivating(Connection& connection, uint64_t window);

}  // namespace platform::x11
