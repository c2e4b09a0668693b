/*
 * Runs the sleep-and-drain loop behind a wait for X events. Each round looks at the stop event
 * first, then empties the event queue, then asks the idle check, and only then works out the time
 * left and sleeps on both descriptors. What poll returns is not used: whatever woke it, the next
 * round finds out by checking everything again.
 */
#include "platform/x11/event_wait.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// One pass over the queued events; kTimeout when none of them ended the wait.
WaitEnd DrainEvents(Connection& connection, DamageSource damage, const EventHandler& onEvent) {
    Display* display = connection.Get();
    bool changed = false;
    bool damaged = false;
    bool gone = false;
    while (!connection.Lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damage.eventBase + XDamageNotify) damaged = true;
        const EventMeaning meaning = onEvent(event);
        changed = changed || meaning != EventMeaning::kNone;
        gone = gone || meaning == EventMeaning::kDrawableGone;
    }
    if (damaged && !gone && !connection.Lost()) {
        XDamageSubtract(display, damage.damage, None, None);
        connection.Sync();
    }
    if (connection.Lost()) return WaitEnd::kLost;
    return changed ? WaitEnd::kChange : WaitEnd::kTimeout;
}

}  // namespace

WaitEnd WaitForEvents(Connection& connection, DamageSource damage, const sys::Event& stop, uint32_t timeoutMs,
                      const EventHandler& onEvent, const IdleCheck& idle, uint32_t idleMs) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so events that mean nothing to the owner do not extend the wait. A timeoutMs of
    // 0 still gets one full drain before kTimeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop.IsSet()) return WaitEnd::kStopped;
        const WaitEnd drained = DrainEvents(connection, damage, onEvent);
        if (drained != WaitEnd::kTimeout) return drained;
        if (idle && idle()) return WaitEnd::kChange;
        if (connection.Lost()) return WaitEnd::kLost;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return WaitEnd::kTimeout;
        // With 250 ms left and idleMs 100 the sleeps are about 100, 100 and 50 ms. An idleMs of 0
        // sleeps for all the time left.
        const int slice = idle && idleMs ? int(std::min<long long>(left, idleMs)) : int(left);
        pollfd fds[2] = {{stop.PollFd(), POLLIN, 0}, {connection.Descriptor(), POLLIN, 0}};
        // Requests the idle check left in Xlib's output buffer would otherwise stay there while
        // poll sleeps.
        XFlush(connection.Get());
        poll(fds, 2, slice);
    }
}

}  // namespace platform::x11
