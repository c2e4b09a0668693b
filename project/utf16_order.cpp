#include "project/utf16_order.h"

#include <algorithm>
#include <cstdint>

namespace kestrava {
namespace {

// The code point starting at i and the index after it; malformed bytes stand for themselves.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > s.size()) length = 1;
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += length;
    return cp;
}

// Where a code point sorts among UTF-16 code units: supplementary characters start with a
// lead surrogate (0xD800..0xDBFF), so they sort before U+E000..U+FFFF.
uint32_t Utf16Rank(uint32_t cp) { return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp; }

}  // namespace

bool Utf16Less(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t ca = NextCodePoint(a, i), cb = NextCodePoint(b, j);
        if (ca == cb) continue;
        const uint32_t ra = Utf16Rank(ca), rb = Utf16Rank(cb);
        // Two supplementary characters with the same lead surrogate order by code point.
        return ra != rb ? ra < rb : ca < cb;
    }
    return i == a.size() && j < b.size();
}

}  // namespace kestrava
