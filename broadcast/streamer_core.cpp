#include "broadcast/streamer_core.h"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "broadcast/engine/engine.h"
#include "broadcast/streamer.h"

namespace bcast {
namespace {

void Push(const StreamerCore& core, int64_t stampMs) {
    if (core.lastFrameStamp) *core.lastFrameStamp = core.clock.Ns();
    EnginePushSharedVideo(core.frame, stampMs);
}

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

bool StreamerCore::AnyStreamActive() const {
    for (const auto& target : targets)
        if (target->outputId != kNoEngineOutput ||
            ((target->flags & kTargetAutoRestart) && target->state == kStreamRestartPending))
            return true;
    return false;
}

void StreamerCore::KeepFrame(const uint8_t* pixels, size_t byteCount) {
    std::lock_guard<std::mutex> guard(frameLock);
    const bool sameSize = frame && frame->size() == byteCount;
    if (!pixels || !byteCount) {
        if (!sameSize) frame = std::make_shared<std::vector<uint8_t>>(byteCount, 0);
        return;
    }
    // Only this object hands references out (under the lock): a count of one stays one. The
    // fence orders the last reader's release of the bytes before this write.
    if (!sameSize || frame.use_count() != 1) frame = UnheldBuffer(byteCount);
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(frame->data(), pixels, byteCount);
}

std::shared_ptr<std::vector<uint8_t>> StreamerCore::UnheldBuffer(size_t byteCount) {
    // Buffers of another size (the format changed) are of no more use.
    std::erase_if(spareFrames, [byteCount](const auto& spare) { return spare->size() != byteCount; });
    if (frame && frame->size() == byteCount && spareFrames.size() < kSpareFrames)
        spareFrames.push_back(std::move(frame));
    for (auto& spare : spareFrames)
        if (spare.use_count() == 1) {
            std::swap(spare, spareFrames.back());
            std::shared_ptr<std::vector<uint8_t>> buffer = std::move(spareFrames.back());
            spareFrames.pop_back();
            return buffer;
        }
    return std::make_shared<std::vector<uint8_t>>(byteCount);
}

void StreamerCore::HandOff(const PacingDecision& decision) {
    std::lock_guard<std::mutex> guard(frameLock);
    if (!frame || decision.action == PacingAction::kSkip || decision.action == PacingAction::kWait) return;
    Push(*this, decision.stamps[0]);
    if (decision.action == PacingAction::kSendTwice) Push(*this, decision.stamps[1]);
}

}  // namespace bcast
