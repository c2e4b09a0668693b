#pragma once
// What the link's commands mean in brovix beyond the values the endpoint keeps: "Update" gives
// the worker 10 ms to take the values before the next command, and "setScrollPosition" scrolls
// the page once there is a browser source to do it.
#include <atomic>
#include <cstdint>

#include "video/sources/avlink/server.h"

namespace brovix {

class ScrollReceiver {
public:
    virtual ~ScrollReceiver() = default;
    // The scroll command's second payload integer, then its first.
    virtual void OnScrollCommand(int32_t second, int32_t first) = 0;
};

class CommandHandler final : public avlink::ICommandHandler {
public:
    void OnCommand(const avlink::ReceivedCommand& command) override;
    // Until set, scroll commands are dropped. The receiver must outlive the endpoint.
    void SetScrollReceiver(ScrollReceiver* receiver) { scroll_.store(receiver); }

private:
    std::atomic<ScrollReceiver*> scroll_{nullptr};
};

}  // namespace brovix
