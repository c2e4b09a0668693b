#include "platform/x11/connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/x11/display_lifetime.h"

namespace platform::x11 {

// Xlib's error handlers are process-wide: they find the connection an error belongs to here.
// The list is never destroyed: a capture thread that overran its stop bound and was left running
// may close its connection while the program ends, after the static objects are gone.
struct ConnectionErrors {
    static std::mutex& Lock() {
        static auto* lock = new std::mutex;
        return *lock;
    }
    static std::vector<Connection*>& Open() {
        static auto* open = new std::vector<Connection*>;
        return *open;
    }

    static int OnError(Display* display, XErrorEvent* error) {
        std::lock_guard<std::mutex> guard(Lock());
        for (Connection* connection : Open()) {
            if (connection->display_ != display) continue;
            int none = 0;
            connection->firstError_.compare_exchange_strong(none, error->error_code);
        }
        // Errors on connections of other parts of the program are ignored as well: Xlib's own
        // handler would end the process.
        return 0;
    }

    static int OnIoError(Display*) { return 0; }

    // Called after an I/O error instead of exit(); Xlib refuses every later request on it.
    static void OnIoErrorExit(Display*, void* user) { static_cast<Connection*>(user)->lost_.store(true); }

    static void InstallOnce() {
        static std::once_flag once;
        std::call_once(once, [] {
            XSetErrorHandler(&OnError);
            XSetIOErrorHandler(&OnIoError);
        });
    }
};

Connection::Connection() {
    ConnectionErrors::InstallOnce();
    display_ = OpenDisplay();
    if (!display_) return;
    XSetIOErrorExitHandler(display_, &ConnectionErrors::OnIoErrorExit, this);
    std::lock_guard<std::mutex> guard(ConnectionErrors::Lock());
    ConnectionErrors::Open().push_back(this);
}

Connection::~Connection() {
    if (!display_) return;
    {
        std::lock_guard<std::mutex> guard(ConnectionErrors::Lock());
        auto& open = ConnectionErrors::Open();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
    CloseDisplay(display_);
}

int Connection::Descriptor() const { return display_ ? ConnectionNumber(display_) : -1; }

int Connection::Sync() {
    if (!display_ || Lost()) return 0;
    XSync(display_, False);
    return TakeError();
}

int Connection::TakeError() { return firstError_.exchange(0); }

unsigned long RootWindowOf(const Connection& connection) {
    return connection.Valid() ? DefaultRootWindow(connection.Get()) : 0;
}

}  // namespace platform::x11
