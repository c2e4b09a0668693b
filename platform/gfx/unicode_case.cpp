/*
 * Converts between UTF-8 and single code points and answers case questions about one of them
 * through GLib.
 */
#include "platform/gfx/unicode_case.h"

#include <glib.h>

namespace platform::gfx {

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string characters;
    const char* at = utf8.data();
    const char* const end = utf8.data() + utf8.size();
    while (at < end) {
        const gunichar character = g_utf8_get_char_validated(at, end - at);
        // -1 means invalid and -2 cut short. Skipping a single byte gives the truncated pair E2 82
        // two replacement characters.
        if (character == gunichar(-1) || character == gunichar(-2)) {
            characters.push_back(U'\uFFFD');
            ++at;
            continue;
        }
        characters.push_back(char32_t(character));
        at = g_utf8_next_char(at);
    }
    return characters;
}

std::string EncodeUtf8(std::u32string_view characters) {
    std::string utf8;
    // GLib writes up to six bytes and no terminator, so the returned length is needed.
    char bytes[6];
    for (const char32_t character : characters) utf8.append(bytes, size_t(g_unichar_to_utf8(gunichar(character), bytes)));
    return utf8;
}

bool IsAlphabetic(char32_t character) { return g_unichar_isalpha(gunichar(character)); }

char32_t ToUpperCase(char32_t character) { return char32_t(g_unichar_toupper(gunichar(character))); }

}  // namespace platform::gfx
