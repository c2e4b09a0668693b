#pragma once
// One connection to the X server, owned by the thread that opened it and never shared: Xlib is
// not thread-safe without XInitThreads, and a capture thread that owns its connection needs no
// lock. A lost server or a failed request must end the capture loop, never the process: the
// connection records X errors instead of letting Xlib print and exit, and an I/O error marks it
// lost so the owner's loop can leave.
//
//   Connection x;                     // opens $DISPLAY
//   if (!x.Valid()) return;
//   XGetWindowAttributes(x.Get(), w, &attributes);
//   if (x.Sync() != 0 || x.Lost()) return;   // BadWindow, BadDrawable, server gone ...
#include <atomic>

using Display = struct _XDisplay;

namespace platform::x11 {

class Connection {
public:
    // Opens the display $DISPLAY names; Valid() is false when none can be opened.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Valid() const { return display_ != nullptr; }
    Display* Get() const { return display_; }
    // The socket to poll for events.
    int Descriptor() const;
    // True once the connection to the server broke; every later request is refused by Xlib.
    bool Lost() const { return lost_.load(); }

    // Waits until the server has handled every request sent so far, then hands back the error
    // code of the first request that failed since the last call (0 when none did, or when lost).
    int Sync();
    // The first error code recorded since the last call, without a round trip; 0 when none.
    int TakeError();

private:
    friend struct ConnectionErrors;
    Display* display_ = nullptr;
    std::atomic<int> firstError_{0};
    std::atomic<bool> lost_{false};
};

// The X window id of the root of the default screen.
unsigned long RootWindowOf(const Connection& connection);

}  // namespace platform::x11
