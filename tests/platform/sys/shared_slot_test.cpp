/*
 * Checks that Take empties a slot only after the leases given out by Use have ended, while copies
 * of the pointer held elsewhere do not delay it.
 */
#include "platform/sys/shared_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using platform::sys::SharedSlot;

TEST(SharedSlot, TakeWaitsForTheLeasesButNotForOtherOwners) {
    SharedSlot<int> slot;
    EXPECT_EQ(slot.Take(), nullptr);
    auto kept = std::make_shared<int>(7);
    slot.Put(kept);  // another owner's copy does not hold Take up
    std::atomic<bool> leased{false};
    std::atomic<bool> released{false};
    std::thread user([&] {
        const auto lease = slot.Use();
        leased = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
    });
    while (!leased) std::this_thread::yield();
    const std::shared_ptr<int> taken = slot.Take();
    // The flag is set before the lease goes out of scope, so a Take that waited must find it true.
    EXPECT_TRUE(released);
    EXPECT_EQ(taken, kept);
    EXPECT_FALSE(slot.Use());
    EXPECT_TRUE(slot.Empty());
    user.join();
}

}  // namespace
