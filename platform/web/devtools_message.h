#pragma once
// One DevTools message as it travels on the pipe: the commands we send and the answers and
// events Chromium sends back. Parsing never throws: text that is not a well-formed message
// gives nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::web {

using Json = nlohmann::json;

struct DevToolsMessage {
    enum class Kind { kReply, kEvent };
    Kind kind = Kind::kEvent;
    int64_t id = 0;          // a reply's command id
    std::string method;      // an event's name, e.g. "Page.screencastFrame"
    std::string sessionId;   // the page session it concerns; empty for the browser itself
    Json result;             // a successful reply's result (an object)
    std::string error;       // a failed reply's message; empty when it succeeded
    Json params;             // an event's parameters (an object)
};

// A reply carries a non-negative integer "id" and a "result" or "error" object; an event a
// string "method" and no "id". Anything else (no JSON, no object, wrong field types) is nothing.
std::optional<DevToolsMessage> ParseDevToolsMessage(std::string_view text);

// The text of a command (without the pipe's NUL).
std::string DevToolsCommand(int64_t id, std::string_view method, const Json& params, std::string_view sessionId);

// Typed reads of a parsed object that never throw: nothing when the field is missing or of
// another type.
std::optional<std::string> StringField(const Json& object, const char* name);
std::optional<int64_t> IntegerField(const Json& object, const char* name);

}  // namespace platform::web
