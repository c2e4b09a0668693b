/*
 * Checks names and escapes text for the XML writer. Both go through Decode, which turns UTF-8 into
 * code points one at a time, and the range tests then judge each code point. Malformed input makes
 * the public functions return false.
 */
#include "project/xml_text.h"

#include <cstdint>

namespace kestrava::xml {
namespace {

// Lies above 0x10FFFF, so no decoded character can equal it.
constexpr uint32_t kBad = 0xFFFFFFFF;

// Decodes one well-formed UTF-8 character (no overlongs, no surrogates); kBad otherwise.
uint32_t Decode(std::string_view s, size_t& i) {
    // The index must be below s.size(). It moves only on success, which lets AppendEscaped copy
    // the bytes between the old and the new position.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t length;
    uint32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) length = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) length = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) length = 4, cp = b0 & 0x07, min = 0x10000;
    else return kBad;
    if (i + length > s.size()) return kBad;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return kBad;
        // Each following byte adds six bits: C3 A9 gives 0x03, then 0xC0 | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
    i += length;
    return cp;
}

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStart(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool IsValidName(std::string_view name) {
    if (name.empty()) return false;
    size_t i = 0;
    // The first character has the narrower set: "a-1" passes, "-a1" does not.
    for (bool first = true; i < name.size(); first = false) {
        const uint32_t c = Decode(name, i);
        if (c == kBad || !(first ? IsNameStart(c) : IsNameChar(c))) return false;
    }
    return true;
}

bool IsValidQualifiedName(std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return IsValidName(name);
    // The split is at the first colon. In "a:b:c" the rest "b:c" fails for its colon, and ":b"
    // fails for its empty prefix.
    return IsValidName(name.substr(0, colon)) && IsValidName(name.substr(colon + 1));
}

bool AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    // Collected apart so that a bad character late in the text leaves out untouched.
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const uint32_t c = Decode(text, i);
        if (c == kBad || !IsXmlChar(c)) return false;
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        // Escaped everywhere, since "]]>" may not appear in element content.
        case '>': escaped += "&gt;"; break;
        // A parser turns a bare CR into LF, and white space in attribute values into blanks.
        case '\r': escaped += "&#xD;"; break;
        case '"': escaped += attribute ? "&quot;" : "\""; break;
        case '\n': escaped += attribute ? "&#xA;" : "\n"; break;
        case '\t': escaped += attribute ? "&#x9;" : "\t"; break;
        default: escaped.append(text.substr(start, i - start));
        }
    }
    out += escaped;
    return true;
}

}  // namespace kestrava::xml
