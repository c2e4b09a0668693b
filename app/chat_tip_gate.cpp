/*
 * Both methods take one non-recursive mutex, held throughout OnChatTip, so OnChatTip must not
 * close its own gate.
 */
#include "app/chat_tip_gate.h"

#include "app/app.h"

namespace kestrava {

void ChatTipGate::Pass(uint8_t kind, const std::map<std::wstring, std::wstring>& values) {
    std::lock_guard<std::mutex> guard(lock_);
    if (app_) app_->OnChatTip(kind, values);
}

void ChatTipGate::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    app_ = nullptr;
}

}  // namespace kestrava
