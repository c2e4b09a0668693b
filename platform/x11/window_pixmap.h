#pragma once
// Follows one window through the Composite extension. Redirected (automatically, so the server
// still draws the screen itself), the window keeps its own pixels in an off-screen pixmap even
// while other windows cover it; XDamage on the window says when they changed. The pixmap is
// named again after each resize and each map (a minimised window shown again), as the server
// makes a new one then. Owned by one thread, on the connection it was made with.
#include <cstdint>

#include "platform/gfx/image.h"
#include "platform/sys/event.h"

namespace platform::x11 {

class Connection;
class ScreenGrabber;

class WindowPixmap {
public:
    enum class Change {
        kTimeout,  // nothing within the time-out
        kFrame,    // the window's pixels changed (its size may have too, or it was mapped again)
        kGone,     // the window was destroyed
        kStopped,  // the stop event is set
        kLost,     // the connection to the server broke
    };

    WindowPixmap(Connection& connection, uint64_t window);
    ~WindowPixmap();
    WindowPixmap(const WindowPixmap&) = delete;
    WindowPixmap& operator=(const WindowPixmap&) = delete;

    // False when the server lacks Composite or DAMAGE, the window does not exist or the
    // redirection was refused.
    bool Valid() const { return damage_ != 0; }
    // The window's size as last reported.
    gfx::SizeI Size() const { return size_; }

    Change Wait(const sys::Event& stop, uint32_t timeoutMs);
    // Reads the window's pixels into the grabber; false when the window is unmapped (minimised)
    // or gone.
    bool Read(ScreenGrabber& grabber);

private:
    void ReleasePixmap();

    Connection& connection_;
    uint64_t window_;
    unsigned long damage_ = 0;
    unsigned long pixmap_ = 0;
    int damageEvent_ = 0;
    gfx::SizeI size_;
    bool redirected_ = false;
};

}  // namespace platform::x11
