/*
 * Reads the session-start response without exceptions: it tests "success" first and then copies
 * the text fields of "data". An accepted answer can still hold empty strings, so callers have to
 * check the fields they need.
 */
#include "broadcast/restream/session_start_answer.h"

#include <nlohmann/json.hpp>

namespace bcast {
namespace {

std::string TextOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<SessionStartAnswer> ParseSessionStartAnswer(const std::string& body) {
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    // Text that does not parse gives a discarded value, which is no object, so this test covers
    // that case too.
    if (!answer.is_object()) return std::nullopt;
    const auto success = answer.find("success");
    if (success == answer.end() || !success->is_boolean() || !success->get<bool>()) return std::nullopt;
    SessionStartAnswer result;
    if (const auto data = answer.find("data"); data != answer.end() && data->is_object()) {
        result.wsApi = TextOf(*data, "ws_api");
        result.sessionId = TextOf(*data, "session_id");
        result.token = TextOf(*data, "token");
    }
    return result;
}

}  // namespace bcast
