#include "platform/gfx/parallel.h"

#include <atomic>
#include <thread>

namespace platform::gfx {
namespace {
int DefaultCap() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min(n, 4u));
}
std::atomic<int> g_cap{DefaultCap()};
}  // namespace

void SetWorkerCap(int workers) { g_cap.store(std::max(1, workers)); }
int WorkerCap() { return g_cap.load(std::memory_order_relaxed); }

}  // namespace platform::gfx
