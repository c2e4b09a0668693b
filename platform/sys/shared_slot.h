#pragma once
// One object shared between the thread that installs and deletes it and threads that use it
// now and then, without those users ever waiting on the owner's locks. A user takes a copy
// with Get and keeps it only for the call at hand; the owner empties the slot with Take, which
// returns the object once no user holds a copy any more, so the object is always deleted by
// the owner and never on a user's thread.
//
//   SharedSlot<Streamer> slot;
//   slot.Put(std::make_shared<Streamer>());          // owner
//   if (auto s = slot.Get()) s->SetVideoFrame(...);  // user: no lock, no allocation
//   slot.Take().reset();                              // owner: waits for the user, then deletes
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace platform::sys {

template <typename T>
class SharedSlot {
public:
    std::shared_ptr<T> Get() const { return slot_.load(); }
    bool Empty() const { return slot_.load() == nullptr; }
    // The slot must be the object's only long-lived owner: Take waits for every other copy.
    void Put(std::shared_ptr<T> object) { slot_.store(std::move(object)); }
    // Empties the slot; returns what it held once the users' copies are gone (users hold them
    // for one short call, so the wait is short). Null when the slot was empty.
    std::shared_ptr<T> Take() {
        std::shared_ptr<T> taken = slot_.exchange(nullptr);
        while (taken && taken.use_count() > 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Pairs with the release of the users' last copies: what they wrote is seen here.
        std::atomic_thread_fence(std::memory_order_acquire);
        return taken;
    }

private:
    std::atomic<std::shared_ptr<T>> slot_;
};

}  // namespace platform::sys
