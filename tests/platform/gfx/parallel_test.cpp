#include "platform/gfx/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace gfx = platform::gfx;

namespace {

// Restores the cap a test changed.
struct CapGuard {
    int cap = gfx::WorkerCap();
    ~CapGuard() { gfx::SetWorkerCap(cap); }
};

// How often each row was visited, and the most bands seen at once.
struct Visits {
    explicit Visits(int rows) : count(size_t(rows)) {}
    std::vector<std::atomic<int>> count;
    std::atomic<int> bands{0};
    bool once() const {
        for (const auto& c : count)
            if (c.load() != 1) return false;
        return true;
    }
};

void Visit(Visits& visits, int rows, int minRows) {
    gfx::ParallelRows(rows, [&](int y0, int y1) {
        ++visits.bands;
        for (int y = y0; y < y1; ++y) ++visits.count[size_t(y)];
    }, minRows);
}

}  // namespace

// Every row is visited once, in no more bands than the cap allows, from one to many rows.
TEST(ParallelRows, VisitsEveryRowOnceWithinTheCap) {
    const CapGuard guard;
    for (int cap : {1, 2, 3, 4}) {
        gfx::SetWorkerCap(cap);
        for (int rows : {1, 31, 32, 64, 65, 1080}) {
            for (int minRows : {1, 32, 2000}) {
                Visits visits(rows);
                Visit(visits, rows, minRows);
                EXPECT_TRUE(visits.once()) << cap << " " << rows << " " << minRows;
                EXPECT_LE(visits.bands.load(), cap) << cap << " " << rows << " " << minRows;
                EXPECT_GE(visits.bands.load(), 1);
            }
        }
    }
    Visits none(1);
    gfx::ParallelRows(0, [&](int, int) { ++none.bands; });
    gfx::ParallelRows(-5, [&](int, int) { ++none.bands; });
    EXPECT_EQ(none.bands.load(), 0);
}

// A band that starts an operation of its own, callers on several threads at once, and a band
// that throws: every row is still visited once and the exception reaches the caller.
TEST(ParallelRows, NestedConcurrentAndFailingJobsFinish) {
    const CapGuard guard;
    gfx::SetWorkerCap(4);
    Visits outer(64), inner(64 * 64);
    gfx::ParallelRows(64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            ++outer.count[size_t(y)];
            gfx::ParallelRows(64, [&](int x0, int x1) {
                for (int x = x0; x < x1; ++x) ++inner.count[size_t(y * 64 + x)];
            }, 1);
        }
    }, 1);
    EXPECT_TRUE(outer.once());
    EXPECT_TRUE(inner.once());

    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&wrong] {
            for (int round = 0; round < 50; ++round) {
                Visits visits(4096);
                Visit(visits, 4096, 32);
                if (!visits.once()) ++wrong;
            }
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);

    for (int failing : {0, 3}) {
        std::atomic<int> bands{0};
        EXPECT_THROW(gfx::ParallelRows(4, [&](int y0, int) {
            ++bands;
            if (y0 == failing) throw std::runtime_error("band");
        }, 1), std::runtime_error);
        EXPECT_EQ(bands.load(), 4);
        Visits after(100);
        Visit(after, 100, 1);
        EXPECT_TRUE(after.once());
    }
}
