#pragma once
// The wait of a capture that follows changes through XDamage on a connection of its own: it
// drains the queued events, handing each to the owner, acknowledges the damage they reported,
// and otherwise sleeps on the connection's socket and the stop event until something arrives,
// the time is up or the stop event is set. The screen's ChangeWatch and a window's WindowPixmap
// wait through it; what an event means stays theirs. Same thread as the connection.
//
//   Change change = Change::kTimeout;
//   const WaitEnd end = WaitForEvents(connection, {damage, damageEvent}, stop, timeoutMs,
//                                     [&](const XEvent& event) {
//                                         if (event.type != ConfigureNotify) return EventMeaning::kNone;
//                                         change = Change::kResized;
//                                         return EventMeaning::kChange;
//                                     });
#include <cstdint>
#include <functional>

#include "platform/sys/event.h"

union _XEvent;

namespace platform::x11 {

class Connection;

// The damage object a wait acknowledges, and the DAMAGE extension's first event code.
struct DamageSource {
    unsigned long damage = 0;
    int eventBase = 0;
};

// What one queued event means to the owner of the wait.
enum class EventMeaning {
    kNone,          // nothing that ends the wait
    kChange,        // the wait ends once the events queued with it are drained
    kDrawableGone,  // as kChange; the damaged drawable is gone, and its damage object with it
};

enum class WaitEnd {
    kChange,   // an event (or the idle check) reported a change
    kTimeout,  // nothing within the time-out
    kStopped,  // the stop event is set
    kLost,     // the connection to the server broke
};

using EventHandler = std::function<EventMeaning(const union _XEvent& event)>;
// Asked between drains while nothing was reported: true ends the wait with kChange.
using IdleCheck = std::function<bool()>;

// Waits up to timeoutMs. Each pass hands every queued event to onEvent, in arrival order, damage
// notifications included. When one of them was a damage notification, the damaged region is
// cleared after the pass (unless the drawable went), synced so that the clearing cannot swallow
// a change made after the wait returns; the server then reports the next change with a new
// event. With an idle check, it is asked after each pass that reported nothing, at least every
// idleMs.
WaitEnd WaitForEvents(Connection& connection, DamageSource damage, const sys::Event& stop, uint32_t timeoutMs,
                      const EventHandler& onEvent, const IdleCheck& idle = {}, uint32_t idleMs = 0);

}  // namespace platform::x11
