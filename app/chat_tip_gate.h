#pragma once
// What a chat client's tips reach the application through. The application closes the gate when
// it lets the client go or ends: from then on the client's tips are dropped, so a client thread
// that outlives its stop (logged and let go) never touches the application again.
//
//   auto gate = std::make_shared<ChatTipGate>(app);
//   ChatClient client(user, endpoints, [gate](uint8_t kind, const auto& values) { gate->Pass(kind, values); });
//   ... gate->Close();
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kestrava {

class CApp;

class ChatTipGate {
public:
    explicit ChatTipGate(CApp& app) : app_(&app) {}

    // The client's thread: hands the tip to CApp::OnChatTip unless the gate is closed.
    void Pass(uint8_t kind, const std::map<std::wstring, std::wstring>& values);
    // Drops every later tip; returns once a tip being shown has finished, so the caller may free
    // the application afterwards. A tip's own waits are bounded by the notifier's.
    void Close();

private:
    std::mutex lock_;
    CApp* app_;  // null once closed (lock_)
};

}  // namespace kestrava
