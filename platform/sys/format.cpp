/*
 * Formats printf-style text under the "C" locale, set for the calling thread alone and put back
 * when the formatter returns, so other threads keep theirs.
 */
#include "platform/sys/format.h"

#include <locale.h>

#include <cstdio>

namespace platform::sys {
namespace {

locale_t CLocale() {
    // Made once and never freed; later calls share it.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Switches this thread to the "C" locale for the scope.
class ScopedCLocale {
public:
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }

private:
    locale_t previous_;
};

}  // namespace

std::string FormatV(const char* format, va_list args) {
    if (!format) return {};
    ScopedCLocale c;
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it is given, and args is needed again if the text outgrows the
    // small buffer.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator: 511 characters fit, 512 do not.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

}  // namespace platform::sys
