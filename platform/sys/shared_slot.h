#pragma once
// One object shared between the thread that installs and removes it and threads that use it
// now and then, without the users ever waiting on the owner's locks. A user leases the object
// for the call at hand; the owner empties the slot with Take, which returns the object only
// once no lease is left, so no user still works with an object its owner has removed and is
// about to delete.
//
//   SharedSlot<Streamer> slot;
//   slot.Put(std::make_shared<Streamer>());                 // owner
//   if (auto lease = slot.Use()) lease->SetVideoFrame(...);  // user: no lock, no allocation
//   slot.Take().reset();                                     // owner: waits for the leases
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace platform::sys {

template <typename T>
class SharedSlot {
public:
    // A user's hold on the object (or on nothing); keep it only for one short call.
    class Lease {
    public:
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            object_.reset();
            users_.fetch_sub(1, std::memory_order_release);
        }
        explicit operator bool() const { return object_ != nullptr; }
        T* operator->() const { return object_.get(); }
        T& operator*() const { return *object_; }

    private:
        friend class SharedSlot;
        Lease(std::atomic<int>& users, std::shared_ptr<T> object) : users_(users), object_(std::move(object)) {}
        std::atomic<int>& users_;
        std::shared_ptr<T> object_;
    };

    Lease Use() const {
        // Counted before the object is read: Take sees this lease or this lease sees the empty slot.
        users_.fetch_add(1, std::memory_order_seq_cst);
        return Lease(users_, slot_.load());
    }
    bool Empty() const { return slot_.load() == nullptr; }
    void Put(std::shared_ptr<T> object) { slot_.store(std::move(object)); }
    // Empties the slot; returns what it held once no lease is left (leases last one short
    // call, so the wait is short). Null when the slot was empty.
    std::shared_ptr<T> Take() {
        std::shared_ptr<T> taken = slot_.exchange(nullptr);
        while (users_.load(std::memory_order_seq_cst) > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::atomic_thread_fence(std::memory_order_acquire);
        return taken;
    }

private:
    mutable std::atomic<std::shared_ptr<T>> slot_;
    mutable std::atomic<int> users_{0};
};

}  // namespace platform::sys
