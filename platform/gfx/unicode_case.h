#pragma once
// Characters of UTF-8 text with GLib's Unicode tables: decoding (invalid bytes become U+FFFD),
// encoding, the alphabetic test and the upper-case mapping of one character.
#include <string>
#include <string_view>

namespace platform::gfx {

std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view characters);
bool IsAlphabetic(char32_t character);
char32_t ToUpperCase(char32_t character);

}  // namespace platform::gfx
