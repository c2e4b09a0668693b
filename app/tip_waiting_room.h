#pragma once
// Tips that come before the overlay has its items wait here. The chat client may deliver a tip
// in the first seconds after the start, before the overlay's one-time set-up has given it items;
// shown then, it would play an empty notification. The room is opened once, by the set-up: what
// waited is shown then, oldest first, and every later tip passes straight through. Any thread;
// `show` runs under the room's lock, so tips keep their order.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace kestrava {

// A tip as the chat sent it.
struct WaitingTip {
    std::string nick;
    std::string amount;  // digits, as sent
};

class TipWaitingRoom {
public:
    using Show = std::function<void(const WaitingTip&)>;

    // More than this many tips before the set-up: the later ones are dropped (logged once).
    static constexpr size_t kMaxWaiting = 32;

    // Shows the tip when the room is open; otherwise keeps it.
    void Pass(WaitingTip tip, const Show& show);
    // Shows what waited and lets every later tip through; a second call shows nothing again.
    void Open(const Show& show);

private:
    std::mutex lock_;  // guards what follows
    bool open_ = false;
    bool loggedDrop_ = false;
    std::deque<WaitingTip> waiting_;
};

}  // namespace kestrava
