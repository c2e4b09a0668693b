/*
 * Subscribes to damage, cursor and RandR events on the root window and turns what arrives during a
 * wait into one reported change. The constructor keeps each extension's first event code, which
 * the wait adds to an offset to recognise events. The damage handle doubles as the sign that the
 * setup succeeded: it is stored last, and both waiting and tearing down depend on it. Pointer
 * moves bring no event here, so they are found by comparing positions between polls.
 */
#include "platform/x11/change_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/connection.h"
#include "platform/x11/event_wait.h"

namespace platform::x11 {
namespace {

// How often the pointer's position is asked for while it is tracked.
constexpr uint32_t kPointerPollMs = 10;

// When several changes are queued, the one that matters most is reported.
ChangeWatch::Change Weightier(ChangeWatch::Change a, ChangeWatch::Change b) {
    // A picture change followed by a pointer change stays a picture change; on equal rank the
    // earlier one is kept.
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

ChangeWatch::ChangeWatch(Connection& connection, gfx::RectI area) : connection_(connection), area_(area) {
    if (!connection.Valid() || connection.Lost()) return;
    Display* display = connection.Get();
    int error = 0;
    if (!XDamageQueryExtension(display, &damageEvent_, &error) || !XFixesQueryExtension(display, &fixesEvent_, &error) ||
        !XRRQueryExtension(display, &randrEvent_, &error))
        return;
    int major = 0, minor = 0;
    // Both extensions expect a client to state its version before it makes other requests; the
    // answers are not needed.
    XDamageQueryVersion(display, &major, &minor);
    XFixesQueryVersion(display, &major, &minor);
    const Window root = DefaultRootWindow(display);
    // A bounding box that grows is reported again, so a change inside the area that follows one
    // beside it within the same wait still arrives.
    const Damage damage =
        XDamageCreate(display, root, area_.Empty() ? XDamageReportNonEmpty : XDamageReportBoundingBox);
    XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // Xlib sends requests without waiting for their errors, so the sync is what shows whether the
    // three above were accepted. On an error the handle stays 0 and the watch is not valid.
    if (connection.Sync() == 0 && !connection.Lost()) damage_ = damage;
    PointerMoved();  // the position moves are measured from
}

ChangeWatch::~ChangeWatch() {
    // On a broken connection nothing can be sent, and the server frees a client's resources itself
    // when it goes.
    if (!damage_ || connection_.Lost()) return;
    XDamageDestroy(connection_.Get(), damage_);
    XFixesSelectCursorInput(connection_.Get(), DefaultRootWindow(connection_.Get()), 0);
    connection_.Sync();
}

bool ChangeWatch::Touches(const XEvent& damageEvent) const {
    if (area_.Empty()) return true;
    const XRectangle& box = reinterpret_cast<const XDamageNotifyEvent&>(damageEvent).area;
    // With an area at x 1920, 1920 wide, a box from x 0 to 100 gives an empty intersection and is
    // ignored. The box bounds all damage gathered so far, so changes on both sides of the area can
    // count as touching it.
    return !area_.Intersect({box.x, box.y, box.width, box.height}).Empty();
}

bool ChangeWatch::PointerMoved() {
    Display* display = connection_.Get();
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    // Fails when the pointer is on another X screen; the last known position is then kept.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask))
        return false;
    // A negative x means no position is known yet, so the first reading only sets the base: (500,
    // 300) reports nothing, then (501, 300) reports a move. Storing the position each time makes
    // one move count once.
    const bool moved = pointerX_ >= 0 && (x != pointerX_ || y != pointerY_);
    pointerX_ = x;
    pointerY_ = y;
    return moved;
}

ChangeWatch::Change ChangeWatch::Wait(const sys::Event& stop, uint32_t timeoutMs, bool trackPointerPosition) {
    // A watch that is not valid returns at once, without waiting for the time-out.
    if (!Valid()) return connection_.Lost() ? Change::kLost : Change::kTimeout;
    Change change = Change::kTimeout;
    const auto onEvent = [&](const XEvent& event) {
        if (event.type == damageEvent_ + XDamageNotify) {
            // Damage beside the area leaves the noted change as it was.
            if (!Touches(event)) return EventMeaning::kNone;
            change = Weightier(change, Change::kPicture);
        } else if (event.type == fixesEvent_ + XFixesCursorNotify) {
            change = Weightier(change, Change::kPointer);
        } else if (event.type == randrEvent_ + RRScreenChangeNotify || event.type == randrEvent_ + RRNotify) {
            // RandR reports CRTC and output changes as RRNotify, apart from the screen change
            // event, so both codes are tested.
            change = Weightier(change, Change::kScreenChanged);
        } else {
            return EventMeaning::kNone;
        }
        return EventMeaning::kChange;
    };
    const auto pointerMoved = [&] {
        if (!PointerMoved()) return false;
        change = Change::kPointer;
        return true;
    };
    // Without position tracking the idle check is empty, and the pointer is not asked for during
    // the wait.
    switch (WaitForEvents(connection_, {damage_, damageEvent_}, stop, timeoutMs, onEvent,
                          trackPointerPosition ? IdleCheck(pointerMoved) : IdleCheck(), kPointerPollMs)) {
    case WaitEnd::kChange: return change;
    // A stop or a lost connection is returned in place of a change noted during the same wait.
    case WaitEnd::kStopped: return Change::kStopped;
    case WaitEnd::kLost: return Change::kLost;
    case WaitEnd::kTimeout: break;
    }
    return Change::kTimeout;
}

}  // namespace platform::x11
