#include "platform/x11/change_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// How often the pointer's position is asked for while it is tracked.
constexpr uint32_t kPointerPollMs = 10;

// When several changes are queued, the one that matters most is reported.
ChangeWatch::Change Weightier(ChangeWatch::Change a, ChangeWatch::Change b) {
    auto rank = [](ChangeWatch::Change c) {
        switch (c) {
        case ChangeWatch::Change::kScreenChanged: return 3;
        case ChangeWatch::Change::kPicture: return 2;
        case ChangeWatch::Change::kPointer: return 1;
        default: return 0;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace

bool ChangeWatch::Supported(Connection& connection) {
    if (!connection.Valid() || connection.Lost()) return false;
    int event = 0, error = 0;
    Display* display = connection.Get();
    return XDamageQueryExtension(display, &event, &error) && XFixesQueryExtension(display, &event, &error) &&
           XRRQueryExtension(display, &event, &error);
}

ChangeWatch::ChangeWatch(Connection& connection) : connection_(connection) {
    if (!connection.Valid() || connection.Lost()) return;
    Display* display = connection.Get();
    int error = 0;
    if (!XDamageQueryExtension(display, &damageEvent_, &error) || !XFixesQueryExtension(display, &fixesEvent_, &error) ||
        !XRRQueryExtension(display, &randrEvent_, &error))
        return;
    int major = 0, minor = 0;
    XDamageQueryVersion(display, &major, &minor);
    XFixesQueryVersion(display, &major, &minor);
    const Window root = DefaultRootWindow(display);
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    if (connection.Sync() == 0 && !connection.Lost()) damage_ = damage;
    PointerMoved();  // the position moves are measured from
}

ChangeWatch::~ChangeWatch() {
    if (!damage_ || connection_.Lost()) return;
    XDamageDestroy(connection_.Get(), damage_);
    XFixesSelectCursorInput(connection_.Get(), DefaultRootWindow(connection_.Get()), 0);
    connection_.Sync();
}

ChangeWatch::Change ChangeWatch::DrainEvents() {
    Display* display = connection_.Get();
    Change change = Change::kTimeout;
    bool damaged = false;
    while (!connection_.Lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent_ + XDamageNotify) {
            damaged = true;
            change = Weightier(change, Change::kPicture);
        } else if (event.type == fixesEvent_ + XFixesCursorNotify) {
            change = Weightier(change, Change::kPointer);
        } else if (event.type == randrEvent_ + RRScreenChangeNotify || event.type == randrEvent_ + RRNotify) {
            change = Weightier(change, Change::kScreenChanged);
        }
    }
    // Clears the damaged region so the server reports the next change with a new event. Synced
    // so that the clearing cannot swallow a change made after this returns.
    if (damaged && !connection_.Lost()) {
        XDamageSubtract(display, damage_, None, None);
        connection_.Sync();
    }
    return connection_.Lost() ? Change::kLost : change;
}

bool ChangeWatch::PointerMoved() {
    Display* display = connection_.Get();
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask))
        return false;
    const bool moved = pointerX_ >= 0 && (x != pointerX_ || y != pointerY_);
    pointerX_ = x;
    pointerY_ = y;
    return moved;
}

ChangeWatch::Change ChangeWatch::Wait(const sys::Event& stop, uint32_t timeoutMs, bool trackPointerPosition) {
    if (!Valid()) return connection_.Lost() ? Change::kLost : Change::kTimeout;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop.IsSet()) return Change::kStopped;
        const Change queued = DrainEvents();
        if (queued != Change::kTimeout) return queued;
        if (trackPointerPosition && PointerMoved()) return Change::kPointer;
        if (connection_.Lost()) return Change::kLost;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Change::kTimeout;
        const int slice = trackPointerPosition ? int(std::min<long long>(left, kPointerPollMs)) : int(left);
        pollfd fds[2] = {{stop.PollFd(), POLLIN, 0}, {connection_.Descriptor(), POLLIN, 0}};
        XFlush(connection_.Get());
        poll(fds, 2, slice);
    }
}

}  // namespace platform::x11
