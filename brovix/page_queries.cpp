/*
 * Builds the JSON answer for a page query by exact name and prints it through a recursive writer
 * that puts a space after each colon and comma.
 */
#include "brovix/page_queries.h"

namespace brovix {

std::string SpacedJson(const nlohmann::json& value) {
    // nlohmann keeps object members sorted by key.
    const auto join = [](const nlohmann::json& container, const char* open, const char* close, auto member) {
        std::string text = open;
        bool first = true;
        for (auto item = container.begin(); item != container.end(); ++item) {
            // The separator goes before every member but the first, so an empty container gives
            // just "{}" or "[]".
            if (!first) text += ", ";
            first = false;
            text += member(item);
        }
        return text + close;
    };
    // Nested values come back through SpacedJson, so {"a":[1,2]} becomes {"a": [1, 2]}.
    if (value.is_object())
        return join(value, "{", "}", [](auto item) { return nlohmann::json(item.key()).dump() + ": " + SpacedJson(*item); });
    if (value.is_array()) return join(value, "[", "]", [](auto item) { return SpacedJson(*item); });
    // Invalid UTF-8 in a string value becomes the replacement character; the default handler would
    // throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<PageQueryAnswer> AnswerPageQuery(std::string_view name, int32_t callbackId, int width, int height) {
    nlohmann::json answer;
    if (name == "getCurrentScene")
        answer = {{"name", "getCurrentScene"}, {"width", width}, {"height", height}};
    else if (name == "getStatus")
        answer = {{"recording", true}, {"streaming", true}, {"replaybuffer", true}};
    else
        return std::nullopt;
    return PageQueryAnswer{callbackId, SpacedJson(answer)};
}

}  // namespace brovix
