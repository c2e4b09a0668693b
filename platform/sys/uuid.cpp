/*
 * Makes random UUID texts through libuuid and checks the form of given ones, without looking at
 * version or variant bits.
 */
#include "platform/sys/uuid.h"

#include <uuid/uuid.h>

namespace platform::sys {

std::string NewUuidText() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating zero.
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string(text, 36);
}

bool IsUuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Hyphens follow 8, 12, 16 and 20 digits.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphenPlace ? c != '-' : !hex) return false;
    }
    return true;
}

}  // namespace platform::sys
