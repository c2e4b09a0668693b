#pragma once
#include <string>
#include <string_view>

namespace platform::sys {
// A new random UUID as 36 lower-case characters with hyphens; empty on failure.
std::string NewUuidText();
// True for 36 characters in the 8-4-4-4-12 form of hexadecimal digits (either case) and hyphens.
bool IsUuidText(std::string_view text);
}
