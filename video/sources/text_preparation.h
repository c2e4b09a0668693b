#pragma once
// What a text source shows: its text, or a placeholder while the text is empty, with the
// capitalisation its format asks for (GLib's Unicode upper-case mapping).
#include <cstdint>
#include <string>
#include <string_view>

namespace vcapture {

inline constexpr std::string_view kTextPlaceholder = "Enter the text...";

enum TextCaps : int32_t {
    kCapsAsTyped = 0,
    kCapsEveryWord = 1,  // the first letter and every letter after a space
    kCapsSentence = 2,   // the first letter, and the first after a line break, '!', '.' or '?'
};

std::string PrepareText(std::string_view utf8, int32_t caps);

}  // namespace vcapture
