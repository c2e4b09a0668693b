/*
 * Runs the session steps as blocking calls on the caller's thread. A start fetches the answer over
 * HTTP, stores it in the record, makes a client and polls until that is open; create then sends a
 * name and polls for the ingest URL. Destination commands find the client through the record and
 * return without waiting for an answer. The record's lock covers only the copying of fields, not
 * the polling or sending.
 */
#include "broadcast/restream/restream_session.h"

#include "broadcast/restream/restreaming.h"
#include "broadcast/restream/restreaming_command.h"
#include "broadcast/restream/session_start_answer.h"
#include "broadcast/restream/wss_client.h"
#include "platform/sys/clock.h"

namespace bcast {
namespace {

constexpr int64_t kPollStepNs = 10'000'000;
constexpr uint32_t kClientBoundMs = 1000;
constexpr uint32_t kConnectionBoundMs = 5000;
constexpr uint32_t kIngestUrlBoundMs = 5000;
// How long the backend has to close the connection itself after "session.destroy".
constexpr uint32_t kDestroyGraceMs = 2000;

// Only the pointer is read under the lock; the waits use the clock after it is released.
platform::sys::IClock& Clock() {
    restreaming& record = Restreaming();
    std::lock_guard<std::mutex> guard(record.lock);
    return *record.clock;
}

// Looks at `done` at once, then every 10 ms on the clock; false once `boundMs` passed without it.
template <typename Predicate>
bool PollFor(uint32_t boundMs, Predicate done) {
    platform::sys::IClock& clock = Clock();
    const uint32_t start = clock.TickMs();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 4294967290 to 10 is 16 ms. `done` is looked at again after the last sleep, before the
        // bound can end the wait.
        if (clock.TickMs() - start >= boundMs) return false;
        clock.SleepNs(kPollStepNs);
    }
    return true;
}

int SendDestinationCommand(const restreaming::command& message, const std::string& name) {
    const std::shared_ptr<wss::client> client = Restreaming().Client();
    if (!client) return -1;
    // Registered before sending, because the answer arrives on the I/O thread and could otherwise
    // come before its id is known.
    client->AddPending(message.Id(), DestinationNumber(name));
    return client->Send(message.Dump()) ? 0 : -1;
}

}  // namespace

void RestreamClientThread(restreaming& record, const std::string& address) {
    std::string caFile;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        caFile = record.caFile;
    }
    auto client = std::make_shared<wss::client>(address, caFile);
    {
        std::lock_guard<std::mutex> guard(record.lock);
        // Published before connecting, so other threads can already find the client while it is
        // not yet open.
        record.client = client;
    }
    wss::RestreamConnect(*client);
}

int RestreamStartSession(const std::string& url) {
    const platform::net::HttpResponse response = wss::client::HttpGet(url, "", "");
    if (response.status != 200) return -1;
    const std::optional<SessionStartAnswer> answer = ParseSessionStartAnswer(response.body);
    // Up to here the record is untouched, so a failed request or unreadable answer leaves the
    // previous session's client in place.
    if (!answer) return -1;

    restreaming& record = Restreaming();
    restreaming::command connect("session.connect");
    connect.Set("session_id", answer->sessionId);
    connect.Set("token", answer->token);
    std::shared_ptr<wss::client> previous;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        record.wsApi = answer->wsApi;
        record.sessionId = answer->sessionId;
        record.token = answer->token;
        // Moving the client out leaves the record's pointer empty, so the poll below cannot
        // mistake the old client for the new one.
        previous = std::move(record.client);
    }
    previous.reset();  // outside the lock: closing the old connection waits a bounded time

    RestreamClientThread(record, answer->wsApi);
    std::shared_ptr<wss::client> client;
    // The predicate also keeps a reference, so the later steps use this same client even if the
    // record's is replaced.
    if (!PollFor(kClientBoundMs, [&] { return (client = record.Client()) != nullptr; })) return -1;
    if (!PollFor(kConnectionBoundMs, [&] { return client->IsOpen(); })) return -1;
    client->Send(connect.Dump());
    return 0;
}

int RestreamCreate(std::string& name) {
    restreaming::command create("restreaming.create");
    // Written back to the caller's string, which then matches the name stored and sent.
    if (name.empty()) name = std::to_string(NextCommandId());
    restreaming& record = Restreaming();
    {
        std::lock_guard<std::mutex> guard(record.lock);
        record.name = name;
    }
    create.Set("name", name);
    const std::shared_ptr<wss::client> client = record.Client();
    if (!client) return -1;
    client->Send(create.Dump());
    // Success means an ingest URL has arrived; the local reference keeps the client alive during
    // the wait.
    return PollFor(kIngestUrlBoundMs, [&] { return !client->IngestUrl().empty(); }) ? 0 : -1;
}

int RestreamDestroy() {
    restreaming& record = Restreaming();
    const std::shared_ptr<wss::client> client = record.Client();
    if (!client || !client->SessionConnected()) return -1;
    // Cleared before sending, so a repeated call fails the check above instead of sending a second
    // "session.destroy".
    client->ClearSessionConnected();
    restreaming::command destroy("session.destroy");
    {
        std::lock_guard<std::mutex> guard(record.lock);
        destroy.Set("session_id", record.sessionId);
    }
    client->Send(destroy.Dump());
    client->CloseAfter(kDestroyGraceMs);
    return 0;
}

int RestreamAddDestination(const std::string& url, const std::string& name, const std::string& type,
                           const std::string& transcode) {
    restreaming::command add("destination.add");
    add.Set("name", name);
    add.Set("url", url);
    add.Set("type", type);
    // With an empty value the key is left out of the command altogether.
    if (!transcode.empty()) add.Set("transcode", transcode);
    return SendDestinationCommand(add, name);
}

int RestreamRemoveDestination(const std::string& name) {
    restreaming::command remove("destination.remove");
    remove.Set("name", name);
    // The name has to be the one given when adding, as it identifies the destination in the
    // command and in the pending entry.
    return SendDestinationCommand(remove, name);
}

}  // namespace bcast
