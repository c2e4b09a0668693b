/*
 * Turns UI timers into one-shot retries: Arm files each timer in pending_ under its id, and Fire
 * kills the timer, removes the entry and sends.
 */
#include "view/mainwindow/stream_retries.h"

#include "platform/ui/ui_timers.h"

namespace ui {

void StreamRetries::Arm(int32_t channel) {
    // The callback learns its own timer only once Set has answered.
    auto timer = std::make_shared<uintptr_t>(0);
    *timer = platform::ui::GetUiTimers().Set(kRetryDelayMs, [this, timer] { Fire(*timer); });
    if (*timer != 0) pending_[*timer] = channel;
}

void StreamRetries::DropAll() {
    for (const auto& [timer, channel] : pending_) platform::ui::GetUiTimers().Kill(timer);
    pending_.clear();
}

void StreamRetries::Fire(uintptr_t timer) {
    const auto it = pending_.find(timer);
    if (it == pending_.end()) return;
    // Copied, and the entry erased, before the send, so that send_ may itself call Arm or DropAll.
    const int32_t channel = it->second;
    platform::ui::GetUiTimers().Kill(timer);
    pending_.erase(it);
    send_(channel);
}

}  // namespace ui
