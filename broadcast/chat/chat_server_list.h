#pragma once
// The chat servers the webcam site lists in its server configuration script, and the address of
// the one a connection goes to.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

// The names of the script's "chat_servers" list, in order. The list ends at its "\"]", at an
// empty name or at one of 32 or more characters. The names become host names: when one holds a
// character other than letters, digits and "-" the whole list is refused (empty), so that the
// fallback server is used.
std::vector<std::string> ParseChatServerList(std::string_view script);

// "ws://<name>.<domain>:8080/fcsl" for the name `draw` picks (modulo the count); the fallback
// when there is no name.
std::string ChatServerUrl(const std::vector<std::string>& names, uint32_t draw, std::string_view domain,
                          std::string_view fallback);

}  // namespace chat
