/*
 * Checks, converts, shortens and compares UTF-8 texts. DecodeAt is the one strict decoder: the
 * validator, the sanitizer and the widening converters advance by the length it returns, and each
 * decides for itself what a 0 means. AppendUtf8 is its counterpart for the narrowing converters.
 * Counting and truncating do not decode; they only tell continuation bytes from others, so their
 * results are exact for well-formed text.
 */
#include "base/text.h"

#include <cstdint>

#include "platform/sys/uuid.h"

namespace text {
namespace {

// Length of the well-formed UTF-8 sequence at i and its code point, or 0 when ill-formed.
size_t DecodeAt(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = b(i);
    if (c < 0x80) { cp = c; return 1; }
    size_t len;
    char32_t min;
    // The lead byte gives the length and the top bits; min is the smallest code point that needs
    // this length.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // Must come before the loop, which reads up to len - 1 bytes past the lead byte.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong forms (C0 80 would decode to 0, below its min of 0x80), surrogates and
    // values past the Unicode range. On a 0 result cp may hold a partial value and must not be
    // used.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Does not check cp: callers must pass a code point within the Unicode range that is no surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeAt(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeAt(s, i, cp);
        // Replaces one byte and retries at the next, so a well-formed sequence after a bad byte
        // survives and the length never changes.
        if (n == 0) { out += '?'; ++i; continue; }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

size_t CountCodePoints(std::string_view s) {
    size_t count = 0;
    for (char c : s) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return count;
}

void TruncateCodePoints(std::string& s, size_t maxCodePoints) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<uint8_t>(s[i]) & 0xC0) == 0x80) continue;
        // Cuts at the first byte of the code point after the last one kept, so no sequence is
        // split; a limit of 0 empties the text.
        if (count++ == maxCodePoints) { s.resize(i); return; }
    }
}

void TruncateBytes(std::string& s, size_t maxBytes) {
    if (s.size() <= maxBytes) return;
    // s[cut] is the first byte to be dropped. While it is a continuation byte the cut would split
    // a sequence, so it moves back: 61 E2 82 AC limited to 3 bytes ends as 61.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    // Touches A to Z only, whatever the locale; bytes of multi-byte sequences stay as they are.
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace text

std::u16string MultiByteToWideString(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = text::DecodeAt(s, i, cp);
        // One ill-formed sequence discards the whole result, so an empty return for non-empty
        // input means failure.
        if (n == 0) return {};
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::wstring MultiByteToWString(std::string_view s) {
    static_assert(sizeof(wchar_t) == 4, "a wchar_t holds a code point");
    std::wstring out;
    out.reserve(s.size());
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t n = text::DecodeAt(s, i, cp);
        // Unlike the UTF-16 converter, this one marks each bad byte with U+FFFD and carries on.
        out += n == 0 ? wchar_t(0xFFFD) : wchar_t(cp);
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string WStringToMultiByte(std::wstring_view s) {
    std::string out;
    out.reserve(s.size());
    for (const wchar_t c : s) {
        const auto cp = char32_t(c);
        // A negative wchar_t turns into a huge char32_t and so is caught by the range test as
        // well.
        text::AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? char32_t(0xFFFD) : cp);
    }
    return out;
}

std::u16string MultiByteToWideStringZ(const char* s) { return s ? MultiByteToWideString(s) : std::u16string(); }

std::string WideStringToMultiByte(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate without a low one after it fails the whole conversion, as does a
            // lone low one below.
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return {};
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        text::AppendUtf8(out, cp);
    }
    return out;
}

std::string WideStringToMultiByteZ(const char16_t* s) { return s ? WideStringToMultiByte(s) : std::string(); }

void NewUuidString(std::string& out) {
    std::string id = platform::sys::NewUuidText();
    // On failure out keeps its old text, so a caller that needs to notice must pass in an empty
    // string.
    if (!id.empty()) out = std::move(id);
}

std::string UrlDecode(std::string_view in) {
    const auto hex = [](char c) -> int {
        // Setting bit 0x20 folds upper case to lower: 'A' becomes 0x61, and 0x61 - 87 = 10.
        return (c >= '0' && c <= '9') ? c - '0' : (static_cast<unsigned char>(c) | 0x20) - 87;
    };
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') { out += ' '; continue; }
        // Needs two more characters, so the "%" ending "100%" is copied as it stands; "%41" gives
        // 4 * 16 + 1 = 65, an 'A'.
        if (c == '%' && in.size() - i >= 3) {
            char hi = in[i + 1], lo = in[i + 2];
            if (hi != '\0' && lo != '\0') {
                out += static_cast<char>(hex(hi) * 16 + hex(lo));
                i += 2;
            }
            // A zero among the two drops the "%" and reads both bytes normally.
            continue;
        }
        out += c;
    }
    return out;
}

std::string ShortenText(std::string_view s) {
    std::string out(s);
    // Counts code points, not bytes. The dots come on top of the limit, so 21 code points become
    // 20 plus 3.
    if (text::CountCodePoints(s) <= 20) return out;
    text::TruncateCodePoints(out, 20);
    return out + "...";
}
