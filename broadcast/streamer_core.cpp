/*
 * Passes the latest picture from the producer to the pacing thread and on to the engine, and
 * answers lookups in the target list. KeepFrame stores a picture under frameLock and signals
 * frameKept, TakeFrame hands out a shared reference, and HandOff gives it to the engine. Because
 * those references outlive the lock, a held buffer is replaced through UnheldBuffer and not
 * overwritten.
 */
#include "broadcast/streamer_core.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "broadcast/engine/engine.h"
#include "broadcast/streamer.h"

namespace bcast {
namespace {

constexpr int64_t kComposedWindowNs = 1000000000;

}  // namespace

StreamTarget* StreamerCore::Target(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= targets.size()) return nullptr;
    return targets[static_cast<size_t>(index)].get();
}

StreamTarget* StreamerCore::TargetOrRecorder(int32_t index) {
    return index == kRecorderIndex ? &recorder : Target(index);
}

const StreamTarget* StreamerCore::TargetOrRecorder(int32_t index) const {
    return index == kRecorderIndex ? &recorder : Target(index);
}

// A target waiting for its automatic restart counts as active although it has no engine output
// yet.
bool StreamerCore::AnyStreamActive() const {
    for (const auto& target : targets)
        if (target->outputId != kNoEngineOutput ||
            ((target->flags & kTargetAutoRestart) && target->state == kStreamRestartPending))
            return true;
    return false;
}

void StreamerCore::KeepFrame(const uint8_t* pixels, size_t byteCount, int64_t composedNs) {
    {
        std::lock_guard<std::mutex> guard(frameLock);
        const int64_t now = clock.Ns();
        // With the clock at 5 s, a picture composed at 4.2 s keeps its time, while 4.0 s or 5.1 s
        // becomes 5 s.
        frameComposedNs = composedNs <= now && composedNs > now - kComposedWindowNs ? composedNs : now;
        frameFresh = true;
        const bool sameSize = frame && frame->size() == byteCount;
        if (!pixels || !byteCount) {
            // Without pixels a picture of the same size stays as it is; otherwise a zeroed one
            // takes its place.
            if (!sameSize) frame = std::make_shared<std::vector<uint8_t>>(byteCount, 0);
        } else {
            // Only this object hands references out (under the lock): a count of one stays one.
            // The fence orders the last reader's release of the bytes before this write.
            if (!sameSize || frame.use_count() != 1) frame = UnheldBuffer(byteCount);
            std::atomic_thread_fence(std::memory_order_acquire);
            std::memcpy(frame->data(), pixels, byteCount);
        }
    }
    frameKept.Set();
}

StreamerCore::TakenFrame StreamerCore::TakeFrame(int64_t nowNs) {
    std::lock_guard<std::mutex> guard(frameLock);
    TakenFrame taken{frame, frameFresh ? frameComposedNs : nowNs};
    frameFresh = false;
    return taken;
}

std::shared_ptr<std::vector<uint8_t>> StreamerCore::UnheldBuffer(size_t byteCount) {
    // Buffers of another size (the format changed) are of no more use.
    std::erase_if(spareFrames, [byteCount](const auto& spare) { return spare->size() != byteCount; });
    // Once kSpareFrames are put aside, the old frame is not added; the caller's assignment then
    // drops this object's reference to it.
    if (frame && frame->size() == byteCount && spareFrames.size() < kSpareFrames)
        spareFrames.push_back(std::move(frame));
    for (auto& spare : spareFrames)
        if (spare.use_count() == 1) {
            // Swapping with the last entry removes the spare without shifting the others, whose
            // order does not matter.
            std::swap(spare, spareFrames.back());
            std::shared_ptr<std::vector<uint8_t>> buffer = std::move(spareFrames.back());
            spareFrames.pop_back();
            return buffer;
        }
    return std::make_shared<std::vector<uint8_t>>(byteCount);
}

void StreamerCore::HandOff(const std::shared_ptr<std::vector<uint8_t>>& picture, int64_t stampMs) {
    if (!picture) return;
    if (lastFrameStamp) *lastFrameStamp = clock.Ns();
    EnginePushSharedVideo(picture, stampMs);
}

}  // namespace bcast
