/*
 * Gathers facts about top-level windows from their X attributes and properties.
 * ListTopLevelWindows takes the ids from the window manager's client list, or from the root's
 * children when there is none, and ReadWindowFacts turns each id into a WindowFacts;
 * ListCapturableWindows keeps those IsCapturable accepts. A window can vanish between two
 * requests, so the readers clear the recorded error first and check Sync() afterwards. Errors a
 * caller left untaken are therefore lost by calling in here.
 */
#include "platform/x11/windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>

#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// A window property as 32-bit items (atoms, windows, cardinals) or as bytes.
struct Property {
    std::vector<unsigned long> items;
    std::string bytes;
    // Kept apart from the contents, so a property that exists but is empty differs from one that
    // is not there.
    bool present = false;
};

Property ReadProperty(Display* display, Window window, const char* name, Atom type) {
    Property property;
    // Looked up without creating it: a name nobody has interned cannot be on any window.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return property;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 1 MiB: no title or list a capture reads comes near it.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 18, False, type, &actualType, &format, &count, &after,
                           &data) != Success) {
        return property;
    }
    if (data && actualType != None) {
        // When the property has another type than the one asked for, Xlib reports that type with
        // no items. The property then counts as present, with items and bytes both empty.
        property.present = true;
        if (format == 32) {
            // Xlib hands 32-bit items in longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            property.items.assign(items, items + count);
        } else if (format == 8) {
            property.bytes.assign(reinterpret_cast<const char*>(data), count);
        }
    }
    if (data) XFree(data);
    return property;
}

bool HasAtom(Display* display, const Property& property, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    return atom != None && std::find(property.items.begin(), property.items.end(), atom) != property.items.end();
}

// Prefers the UTF-8 title of newer clients and otherwise converts the older WM_NAME to UTF-8.
// Empty when the window has neither.
std::string Title(Display* display, Window window) {
    // The type atom is created if need be: a missing one would come back as None, which has the
    // same value as AnyPropertyType and would switch the type check off.
    const Property name = ReadProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    if (name.present && !name.bytes.empty()) return name.bytes;
    XTextProperty text{};
    std::string title;
    if (XGetWMName(display, window, &text) && text.value) {
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted and still comes with a
        // usable list; only negative values are failures.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list) {
            if (count > 0 && list[0]) title = list[0];
            XFreeStringList(list);
        }
    }
    if (text.value) XFree(text.value);
    return title;
}

std::string ClassName(Display* display, Window window) {
    XClassHint hint{};
    std::string name;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class) name = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return name;
}

// The desktop number that means "on all desktops". It is compared in the low 32 bits, as Xlib may
// sign-extend the item when it widens it to a 64-bit long.
constexpr unsigned long kAllDesktops = 0xFFFFFFFF;

// A process id names this process only on this machine: a client on another host that sets no
// WM_CLIENT_MACHINE is taken as local, as window managers do.
bool MadeByThisProcess(Display* display, Window window) {
    const Property pid = ReadProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (pid.items.empty() || pid.items[0] != static_cast<unsigned long>(getpid())) return false;
    const Property machine = ReadProperty(display, window, "WM_CLIENT_MACHINE", XA_STRING);
    // Some clients store the name with its terminating zero.
    const std::string name = machine.bytes.substr(0, machine.bytes.find('\0'));
    // Also the case when the property is of another type than STRING, as no bytes are read then.
    if (name.empty()) return true;
    // The last byte is never handed to gethostname, so the name stays terminated even when it is
    // cut short.
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 && name == host;
}

}  // namespace

// Minimised windows pass, because ReadWindowFacts sets mapped for them too.
bool IsCapturable(const WindowFacts& window) {
    return !window.shell && !window.title.empty() && window.mapped && !window.otherDesktop;
}

std::optional<WindowFacts> ReadWindowFacts(Connection& connection, uint64_t id) {
    if (!connection.Valid() || connection.Lost() || id == 0) return std::nullopt;
    Display* display = connection.Get();
    const Window window = Window(id);
    // Drops errors of earlier requests, so that the Sync() checks below speak of this window
    // alone.
    connection.TakeError();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || connection.Sync() != 0) return std::nullopt;
    WindowFacts facts;
    facts.id = id;
    facts.title = Title(display, window);
    facts.className = ClassName(display, window);
    // Read with any type, as the type of WM_STATE is an atom of its own and not one of the
    // predefined ones. Its first item is the state.
    const Property wmState = ReadProperty(display, window, "WM_STATE", AnyPropertyType);
    const Property netState = ReadProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    facts.minimised = (!wmState.items.empty() && wmState.items[0] == IconicState) ||
                      HasAtom(display, netState, "_NET_WM_STATE_HIDDEN");
    // Minimising usually unmaps a window, so map_state alone would make it look like one that was
    // never shown.
    facts.mapped = attributes.map_state == IsViewable || facts.minimised;
    const Property type = ReadProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    facts.shell = HasAtom(display, type, "_NET_WM_WINDOW_TYPE_DESKTOP") || HasAtom(display, type, "_NET_WM_WINDOW_TYPE_DOCK");
    const Property desktop = ReadProperty(display, window, "_NET_WM_DESKTOP", XA_CARDINAL);
    const Property current = ReadProperty(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    // A window on desktop 2 while 0 is current counts as elsewhere; one on all desktops does not.
    // If either property is missing, the window is taken to be on the current desktop.
    facts.otherDesktop = !desktop.items.empty() && !current.items.empty() &&
                         (desktop.items[0] & kAllDesktops) != kAllDesktops && desktop.items[0] != current.items[0];
    facts.own = MadeByThisProcess(display, window);
    // The window may have gone while it was read.
    if (connection.Sync() != 0) return std::nullopt;
    return facts;
}

std::vector<WindowFacts> ListTopLevelWindows(Connection& connection) {
    std::vector<WindowFacts> list;
    if (!connection.Valid() || connection.Lost()) return list;
    Display* display = connection.Get();
    const Window root = DefaultRootWindow(display);
    const Property clients = ReadProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    // An empty client list is an answer too and does not lead to the search through the root's
    // children.
    if (clients.present) {
        for (unsigned long window : clients.items)
            if (auto facts = ReadWindowFacts(connection, window)) list.push_back(std::move(*facts));
        return list;
    }
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return list;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Override-redirect windows are those a window manager leaves alone, such as menus and
        // tooltips. Minimised windows are passed over here as well when they are unmapped.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.override_redirect ||
            attributes.map_state != IsViewable)
            continue;
        auto facts = ReadWindowFacts(connection, children[i]);
        if (facts && !facts->title.empty()) list.push_back(std::move(*facts));
    }
    if (children) XFree(children);
    // Takes the errors of windows that vanished during the loop, so they are not blamed on the
    // caller's next request.
    connection.Sync();
    return list;
}

std::vector<WindowFacts> ListCapturableWindows(Connection& connection) {
    std::vector<WindowFacts> list = ListTopLevelWindows(connection);
    std::erase_if(list, [](const WindowFacts& w) { return !IsCapturable(w); });
    return list;
}

// An unmapped window is still alive. False also comes back when the connection is lost, so check
// Lost() before taking the window as destroyed.
bool WindowAlive(Connection& connection, uint64_t window) { return WindowSize(connection, window).has_value(); }

std::optional<gfx::SizeI> WindowSize(Connection& connection, uint64_t window) {
    if (!connection.Valid() || connection.Lost() || window == 0) return std::nullopt;
    connection.TakeError();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection.Get(), Window(window), &attributes) || connection.Sync() != 0)
        return std::nullopt;
    return gfx::SizeI{attributes.width, attributes.height};
}

// Sends a map request and nothing about focus or stacking. The error for a window that is already
// gone is taken by Sync() and dropped, so the caller does not learn of it.
void ShowWindowWithoutActivating(Connection& connection, uint64_t window) {
    if (!connection.Valid() || connection.Lost() || window == 0) return;
    XMapWindow(connection.Get(), Window(window));
    connection.Sync();
}

}  // namespace platform::x11
