#pragma once
// The answers to the two page queries of window.kestrava ("getCurrentScene", "getStatus"):
// the caller's callback id and a JSON text with sorted keys, ": " after each key and ", "
// between members, e.g. {"height": 720, "name": "getCurrentScene", "width": 1280}. The page
// object's functions send no query (they return undefined), so nothing asks these at run time;
// they are kept as the answers a page would get.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brovix {

struct PageQueryAnswer {
    int32_t callbackId = 0;
    std::string json;
};

// Nothing for a name that is not one of the two (compared exactly). `width` and `height` are
// the browser source's view size.
std::optional<PageQueryAnswer> AnswerPageQuery(std::string_view name, int32_t callbackId, int width, int height);

// `value` as JSON text in that spaced form (keys of objects in sorted order).
std::string SpacedJson(const nlohmann::json& value);

}  // namespace brovix
