/*
 * Runs a line-based chat session on one thread, where the replies received decide what is sent
 * next. Run logs in and then loops over keep-alive, user lookup and Poll; Poll passes each
 * received line to OnMessage, which stores the session and room ids that LookupUser and JoinRoom
 * test. The client and its thread share the Session, so either may outlive the other's use of it.
 * Received lines are dropped unless g_chatClient points at the client, so it has to be set before
 * Start.
 */
#include "broadcast/chat/chat_client.h"

#include <ctime>
#include <random>

#include "base/address_settings.h"
#include "base/text.h"
#include "broadcast/chat/chat_lines.h"
#include "broadcast/chat/chat_server_list.h"
#include "broadcast/chat/chat_socket.h"
#include "platform/net/http_client.h"
#include "platform/sys/clock.h"

std::atomic<ChatClient*> g_chatClient{nullptr};

namespace {

// Whole seconds of the monotonic clock: the keep-alive's pace, immune to clock changes.
int64_t NowSeconds() { return platform::sys::MonotonicNs() / 1000000000; }

// The server list is a small script; anything bigger is not it.
constexpr size_t kServerListLimit = 1u << 20;

}  // namespace

// The values follow the field order of ChatEndpoints, so reordering the fields would silently mix
// up the strings. The last one, caFile, stays empty.
ChatEndpoints ChatEndpoints::FromSettings() {
    const AddressSettings settings = GetAddressSettings();
    return {settings.chatSite, settings.chatDomain, settings.chatFallbackServer, settings.chatGuestCredential, {}};
}

void DispatchChatMessage(ChatClient& receiver, const std::string& message) {
    if (g_chatClient.load() == &receiver) receiver.OnMessage(message);
}

// The socket and the ids have no lock because Run works on them from the client's thread; abort_
// and owner_ are atomic because the client writes them from outside.
class ChatClient::Session {
public:
    Session(const ChatClient* owner, std::string userName, ChatEndpoints endpoints, ChatTipCallback onTip)
        : userName_(std::move(userName)), endpoints_(std::move(endpoints)), onTip_(std::move(onTip)), owner_(owner) {}

    void Run(const platform::sys::StopToken& stop);
    void OnMessage(const std::string& message);
    std::string GetServerUrl() const;
    void Abort() { abort_.store(true); }
    // The client is gone: no later line is handed on, whatever client comes next.
    void Orphan() { owner_.store(nullptr); }

private:
    void SendLine(const std::string& line);
    void KeepAlive();
    void LookupUser();
    void JoinRoom();
    void Poll();
    void OnUserLookup(const std::string& decoded);
    void OnTip(const std::string& decoded);

    const std::string userName_;
    const ChatEndpoints endpoints_;
    const ChatTipCallback onTip_;
    // Zero in either id means not known yet; LookupUser and JoinRoom rely on that.
    uint32_t sessionId_ = 0;
    uint32_t roomId_ = 0;
    bool loggedIn_ = false;
    std::unique_ptr<chat::ChatSocket> socket_;
    std::string nameSearched_;
    std::atomic<bool> abort_{false};  // ends the server list download
    std::atomic<const ChatClient*> owner_;  // compared with g_chatClient, never followed
};

ChatClient::ChatClient(std::string userName, ChatEndpoints endpoints, ChatTipCallback onTip)
    : session_(std::make_shared<Session>(this, std::move(userName), std::move(endpoints), std::move(onTip))) {}

ChatClient::~ChatClient() {
    // Cleared before anything else: a later client could get the same address, and a thread still
    // running for this one would then pass the comparison in Poll.
    session_->Orphan();
    Stop();
    thread_.Join(platform::sys::kInfinite);
}

bool ChatClient::Start() {
    // The lambda holds its own shared_ptr, which keeps the Session alive for as long as the thread
    // runs.
    return thread_.Start("chat client",
                         [session = session_](const platform::sys::StopToken& stop) { session->Run(stop); });
}

void ChatClient::Stop() {
    // The server list download watches abort_ and not the stop token, so a stop has to set both.
    session_->Abort();
    thread_.RequestStop();
}

bool ChatClient::Join(uint32_t timeoutMs) { return thread_.Join(timeoutMs); }

void ChatClient::OnMessage(const std::string& message) { session_->OnMessage(message); }

std::string ChatClient::GetServerUrl() const { return session_->GetServerUrl(); }

void ChatClient::Session::Run(const platform::sys::StopToken& stop) {
    socket_.reset();
    // Choosing the server may take up to the download's 15 seconds. Without a socket the loop
    // below goes straight to waiting for the stop.
    socket_ = chat::ChatSocket::Create(GetServerUrl(), endpoints_.site, stop.StopEvent());
    int64_t lastKeepAlive = NowSeconds();
    while (!stop.StopRequested()) {
        // A closed connection is let go: the client waits idle for its stop instead of polling a
        // socket that answers at once.
        if (socket_ && socket_->Closed()) socket_.reset();
        if (!socket_) {
            stop.StopEvent().Wait();
        } else if (loggedIn_) {
            // Whole seconds are compared, so the gap can be shorter than a second: 10.9 and 11.0
            // count as 10 and 11. The time is read again afterwards because KeepAlive polls.
            if (NowSeconds() - lastKeepAlive >= 1) {
                KeepAlive();
                lastKeepAlive = NowSeconds();
            }
            LookupUser();
            Poll();
        } else {
            SendLine(chat::kHelloLine);
            Poll();
            KeepAlive();
            SendLine(chat::LoginLine(endpoints_.guestCredential));
            Poll();
            // Means only that the login lines were sent. Whether the server answered shows in
            // sessionId_, without which LookupUser sends nothing.
            loggedIn_ = true;
        }
    }
    socket_.reset();
    loggedIn_ = false;
}

std::string ChatClient::Session::GetServerUrl() const {
    std::vector<std::string> names;
    if (!endpoints_.site.empty()) {
        const platform::net::HttpClient http({.caFile = endpoints_.caFile,
                                              .totalTimeoutMs = 15000,
                                              .abort = &abort_,
                                              .userAgent = "Kestrava",
                                              .maxBodyBytes = kServerListLimit});
        const platform::net::HttpResponse response = http.Get(endpoints_.site + "/_js/serverconfig.js");
        // Any other status leaves the list empty, just as an empty site does, and the choice then
        // rests on the fallback server.
        if (response.status == 200) names = chat::ParseChatServerList(response.body);
    }
    // Seeded with the current second, so calls within the same second draw the same number.
    std::mt19937 random(static_cast<uint32_t>(std::time(nullptr)));
    return chat::ChatServerUrl(names, random(), endpoints_.chatDomain, endpoints_.fallbackServer);
}

void ChatClient::Session::SendLine(const std::string& line) {
    if (socket_) socket_->SendBinary(chat::FrameLine(line));
}

void ChatClient::Session::KeepAlive() {
    if (!socket_) return;
    SendLine(chat::kKeepAliveLine);
    Poll();
}

// Called on each logged-in pass, so the question is repeated until an answer yields a room.
void ChatClient::Session::LookupUser() {
    if (sessionId_ == 0 || roomId_ != 0) return;
    SendLine(chat::LookupLine(sessionId_, userName_));
    Poll();
}

// Sends without polling, because it runs inside the Dispatch call of Poll. The socket test covers
// a line handed to OnMessage while no connection exists.
void ChatClient::Session::JoinRoom() {
    if (socket_ && sessionId_ != 0 && roomId_ != 0) SendLine(chat::JoinLine(sessionId_, roomId_));
}

// Needs a socket; the callers check for one first.
void ChatClient::Session::Poll() {
    socket_->Poll(-1);
    socket_->Dispatch([this](const std::string& message) {
        const ChatClient* owner = owner_.load();
        // The null test matters: an orphaned session would otherwise match a g_chatClient that is
        // null as well.
        if (owner != nullptr && g_chatClient.load() == owner) OnMessage(message);
    });
}

void ChatClient::Session::OnMessage(const std::string& message) {
    // Read from the raw line, since decoding could create a blank and shift the header's end. With
    // the first blank at index 5, as in "00126 ", four digits are skipped and the type is 6.
    const std::optional<uint8_t> type = chat::LineType(message);
    if (!type) return;
    const std::string decoded = UrlDecode(message);
    if (*type == chat::kSessionType) {
        // The first session id is kept; later ones are ignored.
        if (sessionId_ != 0) return;
        if (const std::optional<uint32_t> id = chat::SessionIdOf(decoded)) sessionId_ = *id;
    } else if (*type == chat::kTipType) {
        OnTip(decoded);
    } else if (*type == chat::kLookupType) {
        OnUserLookup(decoded);
    }
}

void ChatClient::Session::OnUserLookup(const std::string& decoded) {
    if (userName_.empty()) {
        nameSearched_.clear();
        roomId_ = 0;
        return;
    }
    // A repeated answer for a room already found must not join it again.
    if (roomId_ != 0 && userName_ == nameSearched_) return;
    nameSearched_ = userName_;
    // Reset first, so an answer that does not name the user leaves 0 and the next pass asks again.
    // For a match, RoomOf adds 100000000 to the line's second number: 1234567 becomes room
    // 101234567.
    roomId_ = 0;
    if (const std::optional<uint32_t> room = chat::RoomOf(decoded, userName_)) {
        roomId_ = *room;
        JoinRoom();
    }
}

void ChatClient::Session::OnTip(const std::string& decoded) {
    // Calling an empty std::function would throw on the chat thread. A tip lacking a nick or an
    // amount is dropped below, and the amount is passed on as digits, not as a number.
    if (!onTip_) return;
    const std::optional<chat::Tip> tip = chat::TipOf(decoded);
    if (!tip) return;
    // The chat's text is UTF-8: nicks in any script reach the overlay as they were written.
    onTip_(chat::kTipType, {{L"u", MultiByteToWString(tip->nick)}, {L"tokens", MultiByteToWString(tip->amount)}});
}
