#pragma once
// The webcam-site chat client: one worker thread ("chat client") that picks a chat server from
// the site's list, connects, logs in as a guest, looks up the room of the configured user, joins
// it and turns each tip in the room into a call of the tip callback. It only listens: it never
// sends chat text, and it does not reconnect: after a failed or closed connection it stays idle
// until it is stopped.
//
//   auto client = std::make_unique<ChatClient>("performer", ChatEndpoints::FromSettings(), OnTip);
//   g_chatClient = client.get();
//   client->Start();
//   ...
//   client->Stop(); client->Join(1000); g_chatClient = nullptr;
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/sys/thread.h"

// Called on the client's thread with the event kind (6: a tip) and the values {"u": nick,
// "tokens": amount}. No message is read while it runs.
using ChatTipCallback = std::function<void(uint8_t kind, const std::map<std::wstring, std::wstring>& values)>;

// Where the client goes; the program's come from the settings table (address_settings.h).
struct ChatEndpoints {
    std::string site;            // https base address: server list source and origin; empty: no list
    std::string chatDomain;
    std::string fallbackServer;  // "ws://" address; empty: no connection without a list
    std::string guestCredential;
    std::string caFile;          // the server list's TLS roots; empty: the system store
    static ChatEndpoints FromSettings();
};

class ChatClient {
public:
    ChatClient(std::string userName, ChatEndpoints endpoints, ChatTipCallback onTip);
    // Stops the thread and waits for it. A thread a bounded Join let go keeps running on state it
    // co-owns, so the client may be destroyed at any time after a Join that timed out.
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    bool Start();
    // Any thread: ends the thread soon (a poll or the server list download stops waiting).
    void Stop();
    // True when the thread has ended within the bound (or never ran).
    bool Join(uint32_t timeoutMs);

    // The received line's handler: session id, lookup answers and tips.
    void OnMessage(const std::string& message);
    // The chat server to connect to: one the site's list names (HTTPS download), else the
    // fallback.
    std::string GetServerUrl() const;

private:
    // Everything the thread touches: shared by the client and its thread.
    class Session;
    std::shared_ptr<Session> session_;
    platform::sys::Thread thread_;
};

// The one current client, or null: only its received lines are handled. Set by the owner after
// creating a client and cleared before destroying one or letting one go.
extern std::atomic<ChatClient*> g_chatClient;

// Hands a line the receiver read to it while it is g_chatClient; drops it otherwise, so the
// lines of a client let go after an overrun stop never reach its successor.
void DispatchChatMessage(ChatClient& receiver, const std::string& message);
