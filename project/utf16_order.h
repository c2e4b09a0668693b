#pragma once
// Ordering of UTF-8 texts by their UTF-16 code units, the order the files keep names and keys in.
// It differs from byte order only between characters above U+FFFF and those from U+E000 to U+FFFF.
#include <map>
#include <string>
#include <string_view>

namespace kestrava {

bool Utf16Less(std::string_view a, std::string_view b);

struct Utf16Order {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return Utf16Less(a, b); }
};

// Named text values, kept in key order.
using NamedValueMap = std::map<std::string, std::string, Utf16Order>;

}  // namespace kestrava
