/*
 * Turns each incoming text message into changes of the shared client state, a reply or
 * output-state reports. HandleSessionMessage parses the payload, treats it as a ping, a server
 * info or an answer, and traces it last. Destination answers are matched to their destination by
 * command id alone, so AddPending has to record the id before the answer arrives; otherwise the
 * lookup gives -1 and no state is reported. The mutex guards the URL and the pending map, while
 * the two flags are atomics.
 */
#include "broadcast/restream/session_messages.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "broadcast/restream/restreaming_command.h"
#include "broadcast/stream_records.h"
#include "broadcast/url_mask.h"

namespace bcast {
namespace {

void Trace(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The "command_id" of an answer as a number: only a JSON string of decimal digits counts, so a
// numeric id matches nothing.
std::optional<int64_t> CommandIdOf(const restreaming::command& message) {
    const std::string text = message.Text("command_id");
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The end check demands that the whole text is a number: "8x" yields 8 but stops one character
    // early. A value too large for 64 bits sets the error instead.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

// An unusable id and an id without an entry both give -1, so callers need a single test.
int32_t PendingOf(const restreaming::command& message, SessionClientState& state) {
    const std::optional<int64_t> id = CommandIdOf(message);
    return id ? state.FindPending(*id) : -1;
}

// The payload as traced: with a "url" its stream key is masked (the object is written anew).
std::string TracedPayload(const std::string& payload, restreaming::command message) {
    const std::string url = message.Text("url");
    if (url.empty()) return payload;
    // The message came in by value, so masking changes only this copy.
    message.Set("url", MaskStreamUrl(url));
    return message.Dump();
}

void AnswerPing(const restreaming::command& ping, const SessionReply& reply) {
    restreaming::command answer;
    answer.Set("answer", ping.Text("command"));
    // Replaces the new id the constructor has just stored, because the reply must carry the ping's
    // own id.
    answer.Set("command_id", ping.Text("command_id"));
    answer.Set("success", "true");
    reply(answer.Dump());
    Trace("ping--------------------->");
}

void HandleAnswer(const restreaming::command& message, SessionClientState& state, const OutputStateReport& report) {
    const std::string answer = message.Text("answer");
    const bool success = message.IsTrue("success");
    if (answer == "session.connect") {
        if (success) state.sessionConnected = true;
    } else if (answer == "restreaming.create") {
        // A successful answer without a text "url" stores an empty string over any earlier URL.
        if (success) state.SetIngestUrl(message.Text("url"));
    } else if (answer == "session.destroy") {
        // Runs whatever "success" says, so a refused destroy clears the state too.
        state.sessionConnected = false;
        state.SetIngestUrl({});
    } else if (answer == "destination.add") {
        const int32_t index = PendingOf(message, state);
        if (success) {
            Trace("destination.add == idx = " + std::to_string(index));
            if (index != -1) report(index, kOutputOpened);
        } else if (index != -1) {
            // The receiver gets the error first and then the same closing sequence, ending in
            // closed, so the output does not stay in the error state.
            report(index, kOutputError);
            report(index, kOutputClosing);
            report(index, kOutputClosed);
        }
    } else if (answer == "destination.remove") {
        const int32_t index = PendingOf(message, state);
        if (index != -1) {
            Trace("destination.remove == idx = " + std::to_string(index));
            // The lookup leaves the entry in place, so a repeated answer with the same id reports
            // closed again.
            report(index, kOutputClosed);
        }
    }
}

}  // namespace

void SessionClientState::AddPending(int64_t commandId, int32_t destination) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_[commandId] = destination;
}

int32_t SessionClientState::FindPending(int64_t commandId) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = pending_.find(commandId);
    return found == pending_.end() ? -1 : found->second;
}

std::string SessionClientState::IngestUrl() {
    std::lock_guard<std::mutex> guard(lock_);
    // The copy is made under the lock, since the I/O thread may replace the string right
    // afterwards.
    return ingestUrl_;
}

void SessionClientState::SetIngestUrl(std::string url) {
    std::lock_guard<std::mutex> guard(lock_);
    ingestUrl_ = std::move(url);
}

void HandleSessionMessage(const std::string& payload, SessionClientState& state, const SessionReply& reply,
                          const OutputStateReport& report) {
    Trace("On_message --------------------->");
    const std::optional<restreaming::command> parsed = restreaming::command::FromJson(payload);
    if (!parsed) return;
    const restreaming::command& message = *parsed;
    if (message.IsSessionPing()) {
        AnswerPing(message, reply);
    } else if (message.IsServerInfo()) {
        Trace("info--------------------->");
    } else {
        HandleAnswer(message, state, report);
    }
    Trace("cmd------>" + TracedPayload(payload, message));
}

int32_t DestinationNumber(const std::string& name) {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // Characters after the number are ignored: "3abc" gives 3. "abc", an empty name and a value
    // beyond 32 bits give 0.
    return error == std::errc() ? number : 0;
}

}  // namespace bcast
