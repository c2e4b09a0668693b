/*
 * Parses through the C library's variants that take a locale argument, so a process locale with a
 * decimal comma does not change how "1.5" is read.
 */
#include "base/parse_number.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

int32_t ParseIntPrefix(const char* text) {
    if (!text) return 0;
    // The wider type lets 3000000000 arrive whole, to be clamped to 2147483647 below.
    long long v = strtoll_l(text, nullptr, 10, CLocale());
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

float ParseFloatPrefix(const char* text) {
    if (!text) return 0.0f;
    return static_cast<float>(strtod_l(text, nullptr, CLocale()));
}

int32_t TruncateToInt32(float value) {
    // 2^31 is exactly representable; everything at or above it does not fit.
    if (!(value > -2147483649.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    // As a float the lower bound rounds to -2^31, so that value takes the branch above and still
    // gives INT32_MIN.
    return static_cast<int32_t>(value);
}
