#pragma once
// Keeps the screen saver and display power saving away while it lives (a film is playing), when
// an X server is there; without one it does nothing. Made and ended on the same thread.
#include <memory>

namespace platform::x11 {

class Connection;

class KeepAwake {
public:
    KeepAwake();
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // True while the server holds the screen saver back for us.
    bool Holding() const { return holding_; }

private:
    std::unique_ptr<Connection> connection_;
    bool holding_ = false;
};

}  // namespace platform::x11
