/*
 * Spreads the bands of one job over long-lived threads, with the calling thread doing band 0. Run
 * publishes the call, its context and the count of open bands, wakes one worker per further band
 * and waits until the last of them signals. A caller that is itself a band, or finds another job
 * in progress, runs its bands in sequence on its own thread. An exception from a band is held back
 * until the whole job has ended.
 */
#include "platform/gfx/parallel.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace platform::gfx {
namespace {

int DefaultCap() {
    // The library may report 0 when it does not know the processor count.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min(n, 4u));
}
std::atomic<int> g_cap{DefaultCap()};

// A band running on this thread: a nested operation runs inline instead of waiting for workers
// that may be busy with its own job.
thread_local bool t_inBand = false;

constexpr uint32_t kJoinMs = 2000;

class BandWorkers {
public:
    ~BandWorkers() {
        // Every worker is told to stop before the first join, so they wind down together instead
        // of one after another.
        for (auto& worker : workers_) worker->thread.RequestStop();
        for (auto& worker : workers_) worker->thread.Join(kJoinMs);
    }

    void Run(int bands, detail::BandCall call, void* context) {
        std::unique_lock<std::mutex> job(jobLock_, std::defer_lock);
        // t_inBand must be tested first: a nested call on the thread that owns the job would
        // otherwise try a std::mutex it already holds, which is undefined behaviour.
        if (t_inBand || !job.try_lock() || !Ensure(bands - 1)) {
            RunInline(bands, call, context);
            return;
        }
        call_ = call;
        context_ = context;
        {
            std::lock_guard<std::mutex> lock(failureLock_);
            failure_ = nullptr;
        }
        // Set before any worker wakes, since a quick one would otherwise count down a stale value.
        pending_.store(bands - 1);
        for (int i = 1; i < bands; ++i) {
            Worker& worker = *workers_[size_t(i - 1)];
            // This release store pairs with the acquire load in Serve, making call_ and context_
            // visible to the worker.
            worker.band.store(i, std::memory_order_release);
            worker.work.Set();
        }
        t_inBand = true;
        std::exception_ptr own;
        try {
            call(context, 0);
        } catch (...) {
            own = std::current_exception();
        }
        t_inBand = false;
        // Waits even when band 0 threw: the context points into the caller's stack frame, which
        // must outlive the workers' use of it.
        done_.Wait();
        if (own) std::rethrow_exception(own);
        std::lock_guard<std::mutex> lock(failureLock_);
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    struct Worker {
        platform::sys::Thread thread;
        platform::sys::Event work;  // auto-reset: one band handed over
        std::atomic<int> band{0};   // published with the job it belongs to
    };

    static void RunInline(int bands, detail::BandCall call, void* context) {
        for (int i = 0; i < bands; ++i) call(context, i);
    }

    // Starts workers until `count` run; false when one cannot be started.
    bool Ensure(int count) {
        // Runs under jobLock_, so the vector has one writer. Workers stay for later jobs; a
        // smaller job wakes just the first ones.
        while (int(workers_.size()) < count) {
            auto worker = std::make_unique<Worker>();
            Worker* self = worker.get();
            const std::string name = "raster " + std::to_string(workers_.size() + 1);
            if (!worker->thread.Start(name, [this, self](const platform::sys::StopToken& stop) { Serve(*self, stop); }))
                return false;
            workers_.push_back(std::move(worker));
        }
        return true;
    }

    void Serve(Worker& worker, const platform::sys::StopToken& stop) {
        // Set for the thread's whole life, so raster calls made inside a band run inline.
        t_inBand = true;
        while (platform::sys::Event::WaitAny({&stop.StopEvent(), &worker.work}) == 1) {
            try {
                const int band = worker.band.load(std::memory_order_acquire);
                call_(context_, band);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock_);
                if (!failure_) failure_ = std::current_exception();
            }
            // fetch_sub returns the value before the subtraction, so 1 marks the last band. A band
            // that threw is counted too, or Run would wait forever.
            if (pending_.fetch_sub(1) == 1) done_.Set();
        }
    }

    std::mutex jobLock_;  // one job on the workers at a time
    std::vector<std::unique_ptr<Worker>> workers_;
    detail::BandCall call_ = nullptr;
    void* context_ = nullptr;
    std::atomic<int> pending_{0};
    platform::sys::Event done_;  // auto-reset: the last worker's band has returned
    std::mutex failureLock_;
    std::exception_ptr failure_;
};

BandWorkers& Workers() {
    static BandWorkers workers;
    return workers;
}

}  // namespace

void SetWorkerCap(int workers) {
    g_cap.store(std::max(1, workers));
    cv::setNumThreads(1);
}

int WorkerCap() { return g_cap.load(std::memory_order_relaxed); }

namespace detail {
void RunBands(int bands, BandCall call, void* context) { Workers().Run(bands, call, context); }
}  // namespace detail

}  // namespace platform::gfx
