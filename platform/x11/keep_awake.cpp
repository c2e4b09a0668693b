#include "platform/x11/keep_awake.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/x11/connection.h"

namespace platform::x11 {

KeepAwake::KeepAwake() : connection_(std::make_unique<Connection>()) {
    if (!connection_->Valid()) return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(connection_->Get(), &eventBase, &errorBase)) return;
    XScreenSaverSuspend(connection_->Get(), True);
    holding_ = connection_->Sync() == 0 && !connection_->Lost();
}

KeepAwake::~KeepAwake() {
    // The server also lifts the hold when our connection closes; saying so keeps it explicit.
    if (holding_) {
        XScreenSaverSuspend(connection_->Get(), False);
        connection_->Sync();
    }
}

}  // namespace platform::x11
