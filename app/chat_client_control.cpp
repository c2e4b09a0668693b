// Starting, replacing and stopping the webcam-site chat client. There is at most one client; it is
// never edited in place but replaced whole whenever the notification settings change.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "app/app.h"
#include "app/chat_tip_gate.h"
#include "base/logfile.h"
#include "broadcast/chat/chat_client.h"

namespace kestrava {

namespace {

constexpr uint32_t kChatStopMs = 3000;

// A client whose thread did not end within its bound still runs on a thread that uses it, so it
// is kept for the rest of the process: its gate is closed, so it reaches nothing of the
// application, and its thread ends on the stop already asked for.
void KeepLetGoClient(std::unique_ptr<ChatClient> client) {
    static std::mutex lock;
    static auto* const letGo = new std::vector<std::unique_ptr<ChatClient>>;
    std::lock_guard<std::mutex> guard(lock);
    letGo->push_back(std::move(client));
}

}  // namespace

void CApp::StopChatClient() {
    CAutoLock lock(chatLock_);
    if (!chatClient_) return;
    chatClient_->Stop();
    const bool ended = chatClient_->Join(kChatStopMs);
    if (!ended) g_logfile.PrintA("Thread \"chat client\" did not end within %u ms; detached", kChatStopMs);
    g_chatClient = nullptr;
    chatTipGate_->Close();
    chatTipGate_.reset();
    if (ended)
        chatClient_.reset();
    else
        KeepLetGoClient(std::move(chatClient_));
}

void CApp::UpdateChatClient() {
    g_logfile.PrintW("Updating chat client");
    CAutoLock lock(chatLock_);
    StopChatClient();
    const NotifyProviderMap providers = project_.GetProviders();
    const auto watched = std::find_if(providers.begin(), providers.end(), [](const auto& entry) {
        return entry.second.active && !entry.second.user.empty();
    });
    if (watched != providers.end()) {
        auto gate = std::make_shared<ChatTipGate>(*this);
        chatClient_ = std::make_unique<ChatClient>(
            watched->second.user, ChatEndpoints::FromSettings(),
            [gate](uint8_t kind, const std::map<std::wstring, std::wstring>& values) { gate->Pass(kind, values); });
        chatTipGate_ = std::move(gate);
        g_chatClient = chatClient_.get();
        chatClient_->Start();
    }
    g_logfile.PrintW("Finished updating chat client");
}

}  // namespace kestrava
