#include "platform/web/browser.h"

#include "platform/web/framework_core.h"

namespace platform::web {

namespace {

std::shared_ptr<FrameworkCore> CoreOf(const BrowserState& state) { return state.core.lock(); }

}  // namespace

Browser::Browser(std::shared_ptr<BrowserState> state) : state_(std::move(state)), host_(*state_) {}

int Browser::GetIdentifier() const { return state_->identifier; }

// Its frame clock asks for no frame while it is hidden.
void BrowserHost::WasHidden(bool hidden) { state_.hidden = hidden; }

void BrowserHost::CloseBrowser(bool /*forceClose: no page handler ever delays a close here*/) {
    auto core = CoreOf(state_);
    if (!core) return;
    auto browser = core->Find(state_.sessionId);
    if (browser) core->CloseTarget(browser);
}

void BrowserHost::SetAudioMuted(bool muted) { state_.muted = muted; }

bool BrowserHost::IsAudioMuted() const { return state_.muted; }

void BrowserHost::SendMouseWheelEvent(int x, int y, int deltaX, int deltaY) {
    auto core = CoreOf(state_);
    if (!core) return;
    // DevTools takes the page's scroll direction (positive scrolls down and right), the opposite
    // of the framework's wheel sign. Negated in 64 bits: INT_MIN has no 32-bit opposite.
    core->SendToPage(state_, "Input.dispatchMouseEvent",
                     {{"type", "mouseWheel"},
                      {"x", x},
                      {"y", y},
                      {"deltaX", -int64_t(deltaX)},
                      {"deltaY", -int64_t(deltaY)},
                      {"modifiers", 0}});
}

}  // namespace platform::web
