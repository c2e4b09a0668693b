// The webcam-site chat: every line of the input as a received chat line (its type, the session
// id, a lookup answer, a tip, each from the decoded line), and the whole input as the site's
// server configuration script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "broadcast/chat/chat_lines.h"
#include "broadcast/chat/chat_server_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto names = chat::ParseChatServerList(input);
    chat::ChatServerUrl(names, static_cast<uint32_t>(size), "chat.example", "ws://fallback.example:8080/fcsl");
    for (size_t at = 0; at <= input.size();) {
        size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(at, end - at);
        at = end + 1;
        if (!chat::LineType(line)) continue;
        const std::string decoded = UrlDecode(line);
        chat::SessionIdOf(decoded);
        chat::RoomOf(decoded, "Performer");
        chat::TipOf(decoded);
    }
    return 0;
}
