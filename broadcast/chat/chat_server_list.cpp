/*
 * Reads server names out of a script by plain text search, without parsing it as JSON, and builds
 * a WebSocket address from one of them. An empty list is how the parser tells the address builder
 * to use the fallback.
 */
#include "broadcast/chat/chat_server_list.h"

namespace chat {
namespace {

constexpr size_t kNameLimit = 32;

bool IsHostLabel(std::string_view name) {
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

// With "chat_servers":["www1","www2"] at the start, the first name begins at offset 17 and ends at
// the quote at 21. The next opening quote is at 23, so reading resumes at 24.
std::vector<std::string> ParseChatServerList(std::string_view script) {
    const size_t key = script.find("\"chat_servers\":");
    if (key == std::string_view::npos) return {};
    const size_t open = script.find("[\"", key);
    const size_t close = script.find("\"]", key);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    std::vector<std::string> names;
    size_t at = open + 2;
    while (at < close) {
        // The quote of the closing "\"]" is the last one this can find.
        const size_t quote = script.find('"', at);
        const std::string_view name = script.substr(at, quote - at);
        // Stopping here keeps the names already read, while a bad character below discards them
        // too.
        if (name.empty() || name.size() >= kNameLimit) break;
        if (!IsHostLabel(name)) return {};
        names.emplace_back(name);
        const size_t next = script.find('"', quote + 1);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    return names;
}

std::string ChatServerUrl(const std::vector<std::string>& names, uint32_t draw, std::string_view domain,
                          std::string_view fallback) {
    // This test also keeps the modulo below from dividing by zero. With three names, a draw of 7
    // picks index 1.
    if (names.empty()) return std::string(fallback);
    return "ws://" + names[draw % names.size()] + "." + std::string(domain) + ":8080/fcsl";
}

}  // namespace chat
