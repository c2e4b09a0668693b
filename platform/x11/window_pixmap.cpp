#include "platform/x11/window_pixmap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

#include "platform/x11/connection.h"
#include "platform/x11/event_wait.h"
#include "platform/x11/screen_grabber.h"

namespace platform::x11 {

WindowPixmap::WindowPixmap(Connection& connection, uint64_t window) : connection_(connection), window_(window) {
    if (!connection.Valid() || connection.Lost() || window == 0) return;
    Display* display = connection.Get();
    int event = 0, error = 0, major = 0, minor = 2;
    if (!XCompositeQueryExtension(display, &event, &error) || !XCompositeQueryVersion(display, &major, &minor) ||
        (major == 0 && minor < 2) || !XDamageQueryExtension(display, &damageEvent_, &error))
        return;
    connection.TakeError();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, Window(window), &attributes) || connection.Sync() != 0) return;
    size_ = {attributes.width, attributes.height};
    XSelectInput(display, Window(window), StructureNotifyMask);
    XCompositeRedirectWindow(display, Window(window), CompositeRedirectAutomatic);
    if (connection.Sync() != 0) return;
    redirected_ = true;
    const Damage damage = XDamageCreate(display, Window(window), XDamageReportNonEmpty);
    if (connection.Sync() == 0) damage_ = damage;
}

WindowPixmap::~WindowPixmap() {
    if (connection_.Lost() || !connection_.Valid()) return;
    ReleasePixmap();
    Display* display = connection_.Get();
    // The window may be gone: its errors are recorded and dropped.
    if (damage_) XDamageDestroy(display, damage_);
    if (redirected_) XCompositeUnredirectWindow(display, Window(window_), CompositeRedirectAutomatic);
    connection_.Sync();
}

void WindowPixmap::ReleasePixmap() {
    if (pixmap_ && !connection_.Lost()) XFreePixmap(connection_.Get(), pixmap_);
    pixmap_ = 0;
}

WindowPixmap::Change WindowPixmap::Wait(const sys::Event& stop, uint32_t timeoutMs) {
    if (!Valid()) return connection_.Lost() ? Change::kLost : Change::kGone;
    Change change = Change::kTimeout;
    const auto onEvent = [&](const XEvent& event) {
        if (event.type == damageEvent_ + XDamageNotify) {
            if (change == Change::kTimeout) change = Change::kFrame;
            return EventMeaning::kChange;
        }
        if (event.type == ConfigureNotify && event.xconfigure.window == Window(window_)) {
            const gfx::SizeI size{event.xconfigure.width, event.xconfigure.height};
            if (size == size_) return EventMeaning::kNone;
            // The server made a new pixmap for the new size.
            size_ = size;
            ReleasePixmap();
            if (change == Change::kTimeout) change = Change::kFrame;
            return EventMeaning::kChange;
        }
        if (event.type == UnmapNotify && event.xunmap.window == Window(window_)) {
            // Minimised or hidden: the server lets the pixmap go. The one named before stays as
            // it was, so a read from it would show a frozen picture.
            ReleasePixmap();
            return EventMeaning::kNone;
        }
        if (event.type == MapNotify && event.xmap.window == Window(window_)) {
            // Shown again, in a pixmap the server made at the map.
            ReleasePixmap();
            if (change == Change::kTimeout) change = Change::kFrame;
            return EventMeaning::kChange;
        }
        if (event.type == DestroyNotify && event.xdestroywindow.window == Window(window_)) {
            change = Change::kGone;
            return EventMeaning::kDrawableGone;
        }
        return EventMeaning::kNone;
    };
    switch (WaitForEvents(connection_, {damage_, damageEvent_}, stop, timeoutMs, onEvent)) {
    case WaitEnd::kChange: return change;
    case WaitEnd::kStopped: return Change::kStopped;
    case WaitEnd::kLost: return Change::kLost;
    case WaitEnd::kTimeout: break;
    }
    return Change::kTimeout;
}

bool WindowPixmap::Read(ScreenGrabber& grabber) {
    if (!Valid() || connection_.Lost()) return false;
    Display* display = connection_.Get();
    if (!pixmap_) {
        // Naming fails while the window is unmapped: it has no pixmap then.
        const Pixmap pixmap = XCompositeNameWindowPixmap(display, Window(window_));
        if (connection_.Sync() != 0) return false;
        pixmap_ = pixmap;
    }
    if (grabber.GrabDrawable(pixmap_, {0, 0, size_.width, size_.height})) return true;
    // A pixmap of an earlier size or of a window unmapped since: named again next time.
    ReleasePixmap();
    connection_.Sync();
    return false;
}

}  // namespace platform::x11
