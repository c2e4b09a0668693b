/*
 * Translates between JSON text and DevToolsMessage in both directions, with field readers that
 * check a type before converting. Incoming text is sorted by the presence of "id": with it the
 * message is a reply and must hold an error or a result, without it an event that must hold a
 * method. A wrong type for the id, session, method, error, result or params refuses the whole
 * message.
 */
#include "platform/web/devtools_message.h"

namespace platform::web {

std::optional<std::string> StringField(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<int64_t> IntegerField(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) return found->get<int64_t>();
    if (found->is_number_unsigned() && found->get<uint64_t>() <= uint64_t(INT64_MAX))
        return static_cast<int64_t>(found->get<uint64_t>());
    return std::nullopt;
}

std::optional<DevToolsMessage> ParseDevToolsMessage(std::string_view text) {
    // The false turns exceptions off: a syntax error gives a discarded value, which is no object
    // and so fails the next check.
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    DevToolsMessage message;
    if (json.contains("sessionId")) {
        const auto session = StringField(json, "sessionId");
        if (!session) return std::nullopt;
        message.sessionId = *session;
    }
    if (json.contains("id")) {
        const auto id = IntegerField(json, "id");
        if (!id || *id < 0) return std::nullopt;
        message.kind = DevToolsMessage::Kind::kReply;
        message.id = *id;
        // The error is looked at before the result, so a reply carrying both counts as failed.
        if (const auto error = json.find("error"); error != json.end()) {
            if (!error->is_object()) return std::nullopt;
            message.error = StringField(*error, "message").value_or("");
            // A failure always reads as one, even when Chromium gives it no text.
            if (message.error.empty()) message.error = "unknown DevTools error";
            return message;
        }
        const auto result = json.find("result");
        if (result == json.end() || !result->is_object()) return std::nullopt;
        message.result = std::move(*result);
        return message;
    }
    const auto method = StringField(json, "method");
    if (!method || method->empty()) return std::nullopt;
    message.method = *method;
    if (const auto params = json.find("params"); params != json.end()) {
        if (!params->is_object()) return std::nullopt;
        message.params = std::move(*params);
    } else {
        // Whoever reads params can rely on an object, even for an event sent without any.
        message.params = Json::object();
    }
    return message;
}

std::string DevToolsCommand(int64_t id, std::string_view method, const Json& params, std::string_view sessionId) {
    Json command = {{"id", id}, {"method", method}, {"params", params.is_object() ? params : Json::object()}};
    // With no session the field is left out, which addresses the browser itself instead of a page.
    if (!sessionId.empty()) command["sessionId"] = sessionId;
    // Invalid UTF-8 in a caller's text (a page address) is replaced, never thrown over.
    return command.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform::web
