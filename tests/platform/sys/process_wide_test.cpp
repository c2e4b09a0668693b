/*
 * Checks two holders for process-wide objects: NeverDestroyed, which builds its object in place of
 * a plain static and leaves it alive, and Replaceable, which makes a default on first Get and lets
 * a test put another in its place. Counted tallies constructions and destructions in two global
 * counters, which a test sets to zero before it relies on them.
 */
#include "platform/sys/process_wide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::sys::NeverDestroyed;
using platform::sys::Replaceable;

std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

struct Counted {
    explicit Counted(std::string text = "default") : text(std::move(text)) { ++g_made; }
    ~Counted() { ++g_destroyed; }
    std::string text;
};

std::shared_ptr<Counted> MakeCounted() { return std::make_shared<Counted>(); }

TEST(NeverDestroyed, MakesTheObjectWithItsArgumentsAndNeverDestroysIt) {
    g_destroyed = 0;
    {
        NeverDestroyed<Counted> kept("given");
        EXPECT_EQ(kept->text, "given");
        (*kept).text = "changed";
        EXPECT_EQ(kept.Get()->text, "changed");
    }
    EXPECT_EQ(g_destroyed, 0);
}

TEST(Replaceable, MakesTheDefaultOnceAndAgainAfterNullIsPutBack) {
    // constinit makes the compiler refuse a slot that would need code to run at start-up.
    static constinit Replaceable<Counted> slot{&MakeCounted};
    g_made = 0;
    const std::shared_ptr<Counted> first = slot.Get();
    EXPECT_EQ(slot.Get(), first);
    EXPECT_EQ(g_made, 1);

    const auto fake = std::make_shared<Counted>("fake");
    slot.Set(fake);
    EXPECT_EQ(slot.Get(), fake);

    slot.Set(nullptr);
    const std::shared_ptr<Counted> again = slot.Get();
    // first is still held here, so its address cannot be reused and a different pointer does mean
    // a new object.
    EXPECT_NE(again, first);
    EXPECT_NE(again, fake);
    EXPECT_EQ(again->text, "default");
}

TEST(Replaceable, ThreadsAskingAtOnceShareOneDefault) {
    Replaceable<Counted> slot{&MakeCounted};
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<Counted>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            // The vector has its full size beforehand and each thread writes only its own element,
            // so no lock is needed.
            seen[i] = slot.Get();
        });
    // Releases the spinning threads together, to make their first calls to Get overlap.
    go = true;
    for (auto& thread : threads) thread.join();
    // The set compares the pointers, not the text, so size 1 means that all eight got the same
    // object.
    EXPECT_EQ(std::set<std::shared_ptr<Counted>>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
