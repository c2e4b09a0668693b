#pragma once
// The main window's pending stream retries: a stream that closed after an error with auto
// restart is retried about ten seconds later by one CMD_STOP_CHANNEL for its channel, unless
// every stream ended meanwhile. UI thread only; the timers are the windowless UI timers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace ui {

class StreamRetries {
public:
    static constexpr uint32_t kRetryDelayMs = 10000;
    // Sends the retry for a channel index.
    using SendRetry = std::function<void(int32_t channel)>;

    explicit StreamRetries(SendRetry send) : send_(std::move(send)) {}
    ~StreamRetries() { DropAll(); }
    StreamRetries(const StreamRetries&) = delete;
    StreamRetries& operator=(const StreamRetries&) = delete;

    // Arms one retry for the channel; nothing when no timer can be made.
    void Arm(int32_t channel);
    // Drops every pending retry: none of them sends any more.
    void DropAll();
    size_t Pending() const { return pending_.size(); }

private:
    void Fire(uintptr_t timer);

    SendRetry send_;
    std::map<uintptr_t, int32_t> pending_;  // timer -> channel
};

}  // namespace ui
