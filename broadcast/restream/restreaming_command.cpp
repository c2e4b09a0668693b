/*
 * Builds and reads the session's JSON messages over one nlohmann object. A command to send takes
 * its id when constructed, is filled through Set and written out by Dump. A received one enters
 * through FromJson, which bypasses the id counter, and is queried through Text and IsTrue.
 */
#include "broadcast/restream/restreaming_command.h"

#include <mutex>

namespace bcast {

int64_t NextCommandId() {
    static std::mutex lock;
    static int64_t counter = 0;
    std::lock_guard<std::mutex> guard(lock);
    return ++counter;
}

restreaming::command::command(const std::string& text) : command() { Set("command", text); }

// The id is kept twice, as a number for Id() and as text in the message; a later Set of
// "command_id" changes only the text.
restreaming::command::command() : id_(NextCommandId()) { Set("command_id", std::to_string(id_)); }

std::optional<restreaming::command> restreaming::command::FromJson(const std::string& json) {
    command message{Received{}};
    if (!message.Parse(json)) return std::nullopt;
    return message;
}

bool restreaming::command::Parse(const std::string& json) {
    nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    const bool valid = !parsed.is_discarded();
    // A failed parse is not an object either, so bad text and a value such as [1] both end as an
    // empty object. Set needs this, because nlohmann throws when an array is indexed by a string
    // key.
    fields_ = parsed.is_object() ? std::move(parsed) : nlohmann::json::object();
    return valid;
}

void restreaming::command::Set(const std::string& key, const std::string& text) { fields_[key] = text; }

std::string restreaming::command::Dump() const {
    return fields_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string restreaming::command::Text(const std::string& key) const {
    const auto found = fields_.find(key);
    return found != fields_.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool restreaming::command::IsTrue(const std::string& key) const {
    const auto found = fields_.find(key);
    return found != fields_.end() && found->is_boolean() && found->get<bool>();
}

bool restreaming::command::IsSessionPing() const { return Text("command") == "session.ping"; }

bool restreaming::command::IsServerInfo() const { return Text("answer") == "server.info"; }

}  // namespace bcast
