#include "broadcast/streamer_core.h"

#include <cstring>

#include "broadcast/engine/engine.h"
#include "broadcast/streamer.h"

namespace bcast {
namespace {

void Push(const StreamerCore& core, int64_t stampMs) {
    if (core.lastFrameStamp) *core.lastFrameStamp = core.clock.Ns();
    EnginePushVideo(core.frame->data(), core.frame->size(), stampMs);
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
    if (!frame || frame->size() != byteCount) frame.emplace(byteCount, 0);
    if (pixels && byteCount) std::memcpy(frame->data(), pixels, byteCount);
}

void StreamerCore::HandOff(const PacingDecision& decision) {
    std::lock_guard<std::mutex> guard(frameLock);
    if (!frame || decision.action == PacingAction::kSkip || decision.action == PacingAction::kWait) return;
    Push(*this, decision.stamps[0]);
    if (decision.action == PacingAction::kSendTwice) Push(*this, decision.stamps[1]);
}

}  // namespace bcast
