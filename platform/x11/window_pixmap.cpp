#include "platform/x11/window_pixmap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>

#include "platform/x11/connection.h"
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

WindowPixmap::Change WindowPixmap::DrainEvents() {
    Display* display = connection_.Get();
    Change change = Change::kTimeout;
    bool damaged = false;
    while (!connection_.Lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent_ + XDamageNotify) {
            damaged = true;
            if (change == Change::kTimeout) change = Change::kFrame;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == Window(window_)) {
            const gfx::SizeI size{event.xconfigure.width, event.xconfigure.height};
            if (size != size_) {
                // The server made a new pixmap for the new size.
                size_ = size;
                ReleasePixmap();
                if (change == Change::kTimeout) change = Change::kFrame;
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == Window(window_)) {
            change = Change::kGone;
        }
    }
    if (damaged && change != Change::kGone && !connection_.Lost()) {
        XDamageSubtract(display, damage_, None, None);
        connection_.Sync();
    }
    return connection_.Lost() ? Change::kLost : change;
}

WindowPixmap::Change WindowPixmap::Wait(const sys::Event& stop, uint32_t timeoutMs) {
    if (!Valid()) return connection_.Lost() ? Change::kLost : Change::kGone;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop.IsSet()) return Change::kStopped;
        const Change queued = DrainEvents();
        if (queued != Change::kTimeout) return queued;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Change::kTimeout;
        pollfd fds[2] = {{stop.PollFd(), POLLIN, 0}, {connection_.Descriptor(), POLLIN, 0}};
        XFlush(connection_.Get());
        poll(fds, 2, int(left));
    }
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
