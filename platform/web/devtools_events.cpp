/*
 * Turns the parsed JSON of DevTools events and answers into small typed values, keeping no state
 * between calls. A required field that is missing or of the wrong type gives nothing, while
 * optional ones fall back to an empty text or 0. Numbers are range-checked before they are
 * narrowed to int.
 */
#include "platform/web/devtools_events.h"

#include <climits>

namespace platform::web {

namespace {

// Points into `object`, so the result is valid only while that value lives unchanged; null when
// the field is missing or no object.
const Json* ObjectField(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

// A console argument as text: strings as they are, other values as JSON, objects by their
// description.
std::string ArgumentText(const Json& argument) {
    // A string value "a" gives a without quotes, the number 5 gives 5. Invalid UTF-8 is replaced,
    // since dump would throw on it by default. Without a value the description is used, then the
    // bare type, so {"type":"undefined"} still reads undefined.
    if (!argument.is_object()) return {};
    if (const auto value = argument.find("value"); value != argument.end())
        return value->is_string() ? value->get<std::string>()
                                  : value->dump(-1, ' ', false, Json::error_handler_t::replace);
    return StringField(argument, "description").value_or(StringField(argument, "type").value_or(""));
}

}  // namespace

// Only the damage flag is required; an answer without a picture is still valid.
std::optional<BeginFrameResult> ParseBeginFrameResult(const Json& result) {
    if (!result.is_object()) return std::nullopt;
    const auto damage = result.find("hasDamage");
    if (damage == result.end() || !damage->is_boolean()) return std::nullopt;
    return BeginFrameResult{damage->get<bool>(), StringField(result, "screenshotData")};
}

std::optional<DocumentResponse> ParseDocumentResponse(const Json& params) {
    // A missing type compares unequal as well, so it ends here too.
    if (StringField(params, "type") != "Document") return std::nullopt;
    const auto frameId = StringField(params, "frameId");
    const Json* response = ObjectField(params, "response");
    if (!frameId || !response) return std::nullopt;
    const auto status = IntegerField(*response, "status");
    if (!status || *status < 0 || *status > INT_MAX) return std::nullopt;
    return DocumentResponse{*frameId, static_cast<int>(*status)};
}

std::optional<std::string> ParseFrameId(const Json& params) { return StringField(params, "frameId"); }

std::optional<std::string> ParseWindowOpenUrl(const Json& params) { return StringField(params, "url"); }

std::optional<std::string> ParseDetachedSession(const Json& params) { return StringField(params, "sessionId"); }

std::optional<ConsoleMessage> ParseConsoleMessage(const Json& params) {
    ConsoleMessage message;
    const auto level = StringField(params, "type");
    if (!level) return std::nullopt;
    message.level = *level;
    if (const auto args = params.find("args"); args != params.end() && args->is_array()) {
        for (const Json& argument : *args) {
            // Leading empty arguments add no blank, later ones do: "", "a" gives "a", but "a", "",
            // "b" gives two blanks between a and b.
            if (!message.text.empty()) message.text += ' ';
            message.text += ArgumentText(argument);
        }
    }
    if (const Json* stack = ObjectField(params, "stackTrace")) {
        const auto frames = stack->find("callFrames");
        if (frames != stack->end() && frames->is_array() && !frames->empty()) {
            const Json& top = frames->front();
            message.source = StringField(top, "url").value_or("");
            const auto line = IntegerField(top, "lineNumber");  // 0-based on the wire
            if (line && *line >= 0 && *line < INT_MAX) message.line = static_cast<int>(*line) + 1;
        }
    }
    return message;
}

}  // namespace platform::web
