/*
 * Answers what a screen capture can show: the monitors, the one to pick among them and the size of
 * the root window. ListMonitors copies the server's reply into plain values, so ChooseMonitor
 * needs no connection. RootRectangle does not depend on RandR and works where the monitor list is
 * empty.
 */
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/connection.h"

namespace platform::x11 {

std::vector<MonitorInfo> ListMonitors(Connection& connection) {
    std::vector<MonitorInfo> list;
    if (!connection.Valid() || connection.Lost()) return list;
    Display* display = connection.Get();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The monitor request came with RandR 1.5: a server at 1.4 gives an empty list, 1.5 and 2.0 go
    // on.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5))
        return list;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors) return list;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        MonitorInfo info;
        info.id = m.name;
        if (char* name = XGetAtomName(display, m.name)) {
            info.name = name;
            XFree(name);
        }
        info.rect = {m.x, m.y, m.width, m.height};
        info.primary = m.primary != 0;
        list.push_back(std::move(info));
    }
    XRRFreeMonitors(monitors);
    // One failed request drops the whole list, so callers get no half-read monitors. An error
    // recorded earlier and not yet taken has the same effect.
    if (connection.Sync() != 0) list.clear();
    return list;
}

std::optional<MonitorInfo> ChooseMonitor(const std::vector<MonitorInfo>& monitors, uint64_t id) {
    // Id 0 stands for no choice. With monitors 70 and 71, 71 being primary, id 70 gives 70, while
    // 0 or 99 gives 71.
    for (const MonitorInfo& m : monitors)
        if (id != 0 && m.id == id) return m;
    for (const MonitorInfo& m : monitors)
        if (m.primary) return m;
    return std::nullopt;
}

gfx::RectI RootRectangle(Connection& connection) {
    if (!connection.Valid()) return {};
    // Asked of the server: the size Xlib keeps from the connection set-up is stale after a
    // screen change.
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(connection.Get(), DefaultRootWindow(connection.Get()), &root, &x, &y, &width, &height,
                      &border, &depth))
        return {};
    return {0, 0, int(width), int(height)};
}

}  // namespace platform::x11
