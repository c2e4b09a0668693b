#pragma once
// Waits for what a screen capture must react to: the screen's content changing (XDamage on the
// root window), the pointer changing its picture (XFixes) or, while the pointer is drawn into
// the capture, its position, and the screen's size or layout changing (RandR). A wait also ends
// at once when the owner's stop event is set, so a stop never waits for the next change.
// Owned by the thread that owns the connection.
#include <cstdint>

#include "platform/gfx/image.h"
#include "platform/sys/event.h"

union _XEvent;

namespace platform::x11 {

class Connection;

class ChangeWatch {
public:
    enum class Change {
        kTimeout,        // nothing changed within the time-out
        kPicture,        // the screen's content changed
        kPointer,        // the pointer's picture or position changed
        kScreenChanged,  // the screen's size or monitor layout changed
        kStopped,        // the stop event is set
        kLost,           // the connection to the server broke
    };

    // Content changes count only where they touch `area` (root coordinates); an empty area
    // watches the whole screen. A capture of one monitor must not follow the drawing on another,
    // least of all its own preview's.
    explicit ChangeWatch(Connection& connection, gfx::RectI area = {});
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // False when the server lacks the DAMAGE, XFIXES or RANDR extension.
    bool Valid() const { return damage_ != 0; }
    // Whether a watch on this server can work, without setting one up.
    static bool Supported(Connection& connection);

    // Waits up to timeoutMs for the next change. Content changes that arrive together count
    // once; they are acknowledged before this returns, so a change after it is reported by the
    // next wait. With trackPointerPosition, pointer moves count as changes too (polled every
    // few milliseconds: X reports no motion on windows of other programs).
    Change Wait(const sys::Event& stop, uint32_t timeoutMs, bool trackPointerPosition);

private:
    bool PointerMoved();

    bool Touches(const union _XEvent& damageEvent) const;

    Connection& connection_;
    gfx::RectI area_;
    unsigned long damage_ = 0;
    int damageEvent_ = 0;
    int fixesEvent_ = 0;
    int randrEvent_ = 0;
    int pointerX_ = -1;
    int pointerY_ = -1;
};

}  // namespace platform::x11
