#pragma once
// Base64 (RFC 4648, with padding) for binary data carried in text: sealed secrets, and the
// pictures the page renderer's DevTools pipe sends inside JSON.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sys {

std::string Base64Encode(const std::vector<unsigned char>& bytes);
// Nothing when the text is empty, not a whole number of 4-character groups, or holds a
// character outside the alphabet.
std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text);

}  // namespace platform::sys
