#include "broadcast/chat/chat_lines.h"

#include <cstdio>

namespace chat {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters, digits and "_", and every byte of a character outside ASCII (UTF-8 bytes are
// all 0x80 or above), so a nick in any script is taken whole and never cut inside a character.
bool IsNickChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || uint8_t(c) >= 0x80;
}

// The n-th (from 1) unsigned number of the text as "%*u %*u ... %u" reads it; the text stops
// at its first zero byte, as a C string would.
std::optional<uint32_t> NthNumber(std::string_view text, int n) {
    const std::string copy(text);
    unsigned value = 0;
    const int read = n == 2 ? std::sscanf(copy.c_str(), "%*u %u", &value)
                            : std::sscanf(copy.c_str(), "%*u %*u %u", &value);
    if (read != 1) return std::nullopt;
    return value;
}

}  // namespace

std::string FrameLine(std::string_view line) {
    std::string payload(line);
    payload += '\n';
    payload += '\0';
    return payload;
}

std::string LoginLine(std::string_view guestCredential) {
    return "1 0 0 20071025 0 " + std::string(guestCredential);
}

std::string LookupLine(uint32_t sessionId, std::string_view userName) {
    std::string name(userName);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return "10 " + std::to_string(sessionId) + " 0 1427304474 0 " + name;
}

std::string JoinLine(uint32_t sessionId, uint32_t roomId) {
    return "51 " + std::to_string(sessionId) + " 0 " + std::to_string(roomId) + " 1";
}

std::optional<uint8_t> LineType(std::string_view line) {
    const size_t blank = line.find(' ');
    const char* format = nullptr;
    if (blank == 5 || blank == 6) {
        format = "%*4d%2hhu";
    } else if (blank == 7 || blank == 8) {
        format = "%*6d%2hhu";
    } else {
        return std::nullopt;
    }
    const std::string header(line.substr(0, blank + 1));
    unsigned char type = 0;
    if (std::sscanf(header.c_str(), format, &type) != 1) return std::nullopt;
    return type;
}

std::optional<uint32_t> SessionIdOf(std::string_view decoded) { return NthNumber(decoded, 3); }

std::optional<uint32_t> RoomOf(std::string_view decoded, std::string_view userName) {
    const std::string named = "\"nm\":\"" + std::string(userName) + "\"";
    if (decoded.find(named) == std::string_view::npos) return std::nullopt;
    const std::optional<uint32_t> number = NthNumber(decoded, 2);
    if (!number) return std::nullopt;
    return *number + 100000000u;
}

std::optional<Tip> TipOf(std::string_view decoded) {
    Tip tip;
    constexpr std::string_view kTokens = "\"tokens\":";
    if (const size_t key = decoded.find(kTokens); key != std::string_view::npos) {
        size_t at = key + kTokens.size();
        if (at < decoded.size() && decoded[at] == '"') ++at;
        while (at < decoded.size() && IsDigit(decoded[at])) tip.amount += decoded[at++];
    }
    if (const size_t user = decoded.find("\"u\":["); user != std::string_view::npos) {
        const size_t comma = decoded.find(",\"", user);
        if (comma != std::string_view::npos)
            for (size_t at = comma + 2; at < decoded.size() && IsNickChar(decoded[at]); ++at) tip.nick += decoded[at];
    }
    if (tip.nick.empty() || tip.amount.empty()) return std::nullopt;
    return tip;
}

}  // namespace chat
