/*
 * Buffers encoded packets between the encoder threads and one mux thread, and keeps the output's
 * state and statistics. Packets are accepted only after MarkWritingStarted(); each accepted one
 * sets the work event. Flags and counters are atomic, while the mutex covers both queues.
 */
#include "broadcast/engine/srvmux.h"

#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/engine_state.h"

namespace bcast {

srvmux::srvmux(std::string url, std::string formatName)
    : url_(std::move(url)), formatName_(std::move(formatName)) {}

srvmux::~srvmux() {
    // Balances the +1 of MarkWritingStarted(); an output that never got that far was not counted.
    if (flags_ & kWritingStarted) ChangeActiveOutputs(-1);
}

void srvmux::Stop() {
    stop_ = true;
    work_.Set();
}

bool srvmux::SetWritingEnabled(bool on) {
    // The old flags tell a resume from a repeat. Flags start at 2, so a first enable returns
    // false; a pause turns 3 into 1, and enabling then returns true.
    if (on) return !(flags_.fetch_or(kWritingEnabled) & kWritingEnabled);
    flags_ &= ~kWritingEnabled;
    return false;
}

void srvmux::MarkWritingStarted(uint64_t tickMs) {
    // Only the first call gets past this, so the active count rises once per output.
    if (flags_.fetch_or(kWritingStarted) & kWritingStarted) return;
    counters_[kCounterHeaderTick] = tickMs;
    counters_[kCounterLastRequestTick] = tickMs;
    ChangeActiveOutputs(+1);
}

void srvmux::Enqueue(char kind, std::unique_ptr<packet_t> packet) {
    // Tests the started bit, not the enabled one: a paused output still queues packets.
    if (!(flags_ & kWritingStarted)) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Queue(kind).push_back(std::move(packet));
    }
    work_.Set();
}

std::unique_ptr<packet_t> srvmux::TakeFront(char kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& queue = Queue(kind);
    if (queue.empty()) {
        if (!drained_) {
            // Swapping with a fresh deque gives the memory back, which clear() need not do.
            std::deque<std::unique_ptr<packet_t>>().swap(queue);
            drained_ = true;
        }
        return nullptr;
    }
    drained_ = false;
    auto packet = std::move(queue.front());
    queue.pop_front();
    return packet;
}

const packet_t* srvmux::Peek(char kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& queue = Queue(kind);
    return queue.empty() ? nullptr : queue.front().get();
}

const packet_t* srvmux::PeekAudio() { return Peek('a'); }
const packet_t* srvmux::PeekVideo() { return Peek('v'); }

size_t srvmux::QueueSize(char kind) {
    std::lock_guard<std::mutex> guard(lock_);
    EngineTrace("Queue sizes: A = %d | V = %d", static_cast<int>(audio_.size()),
                static_cast<int>(video_.size()));
    return Queue(kind).size();
}

void srvmux::ClearQueues() {
    std::lock_guard<std::mutex> guard(lock_);
    audio_.clear();
    video_.clear();
}

StreamStats srvmux::StatsSnapshot() const {
    // The field of each counter, in counter order.
    static constexpr uint64_t StreamStats::*kFields[kCounterCount] = {
        &StreamStats::packets, &StreamStats::averageBitRate, &StreamStats::intervalBitRate,
        &StreamStats::failedWrites, &StreamStats::videoBytes, &StreamStats::audioBytes,
        &StreamStats::intervalAudioBytes, &StreamStats::intervalVideoBytes, &StreamStats::audioQueued,
        &StreamStats::videoQueued, &StreamStats::headerTick, &StreamStats::lastRequestTick,
        &StreamStats::droppedPictures,
    };
    StreamStats stats;
    // Counters are loaded one by one, so a snapshot may mix values from slightly different
    // moments.
    for (size_t i = 0; i < kCounterCount; ++i) stats.*kFields[i] = counters_[i];
    return stats;
}

}  // namespace bcast
