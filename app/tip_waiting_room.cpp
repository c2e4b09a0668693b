/*
 * Keeps early tips in a queue until Open. One lock covers both the check of `open_` and the
 * showing, so a new tip can't overtake waiting ones.
 */
#include "app/tip_waiting_room.h"

#include "base/logfile.h"

namespace kestrava {

void TipWaitingRoom::Pass(WaitingTip tip, const Show& show) {
    std::lock_guard<std::mutex> guard(lock_);
    if (open_) {
        show(tip);
        return;
    }
    if (waiting_.size() < kMaxWaiting) {
        waiting_.push_back(std::move(tip));
    } else if (!loggedDrop_) {
        loggedDrop_ = true;
        g_logfile.PrintW("Tip notification dropped: %zu tips already wait for the overlay", kMaxWaiting);
    }
}

void TipWaitingRoom::Open(const Show& show) {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    // `show` must not call back into the room: the mutex is not recursive.
    for (const WaitingTip& tip : waiting_) show(tip);
    waiting_.clear();
}

}  // namespace kestrava
