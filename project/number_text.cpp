/*
 * Formats numbers as decimal text and parses them with std::from_chars, which ignores the locale.
 * The parsers share one path: skip white space, take the sign by hand, read the digits, check the
 * range, then apply the sign. The integer parsers leave the first three steps to ReadMagnitude and
 * differ in their limits and in what a minus sign does.
 */
#include "project/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/sys/format.h"

namespace kestrava {
namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view SkipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return text.substr(i);
}

// The texts of the standard conversion named, so a failed load reports what it always did.
[[noreturn]] void ThrowInvalid(const char* conversion) {
    throw std::invalid_argument(std::string("invalid ") + conversion + " argument");
}
[[noreturn]] void ThrowRange(const char* conversion) {
    throw std::out_of_range(std::string(conversion) + " argument out of range");
}

// Sign and magnitude of a decimal integer; the magnitude saturates beyond 64 bits.
struct Magnitude {
    bool negative = false;
    uint64_t value = 0;
    // On overflow std::from_chars leaves value at 0, so a caller must test this flag before it
    // uses the value.
    bool overflow = false;
};

Magnitude ReadMagnitude(std::string_view text, const char* conversion) {
    Magnitude m;
    text = SkipSpace(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        m.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // For an unsigned target std::from_chars takes no sign, so "+-5" has no digits here and is
    // invalid. It stops at the first other character: "12px" gives 12.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), m.value, 10);
    if (end == text.data()) ThrowInvalid(conversion);
    m.overflow = ec == std::errc::result_out_of_range;
    return m;
}

}  // namespace

std::string FormatInt32(int32_t value) { return std::to_string(value); }

std::string FormatUInt32(uint32_t value) { return std::to_string(value); }

std::string FormatUInt64(uint64_t value) { return std::to_string(value); }

std::string FormatFloat(double value) { return platform::sys::Format("%f", value); }

std::string FormatFixed2(double value) { return platform::sys::Format("%.2f", value); }

int32_t ParseInt32(std::string_view text) {
    Magnitude m = ReadMagnitude(text, "stoi");
    // The negative side reaches one further: "-2147483648" passes, "2147483648" is out of range.
    const uint64_t limit = m.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (m.overflow || m.value > limit) ThrowRange("stoi");
    // Negated in 64 bits, because the magnitude 2147483648 does not fit a positive int32_t.
    return m.negative ? static_cast<int32_t>(-static_cast<int64_t>(m.value)) : static_cast<int32_t>(m.value);
}

uint32_t ParseUInt32Wrapping(std::string_view text) {
    Magnitude m = ReadMagnitude(text, "stoul");
    if (m.overflow || m.value > std::numeric_limits<uint32_t>::max()) ThrowRange("stoul");
    const uint32_t value = static_cast<uint32_t>(m.value);
    // The range check above is on the magnitude, before the sign: "-4294967295" gives 1, but
    // "-4294967296" throws.
    return m.negative ? 0u - value : value;
}

uint64_t ParseUInt64Wrapping(std::string_view text) {
    Magnitude m = ReadMagnitude(text, "stoull");
    // Any magnitude that fits 64 bits is valid here, so the flag is the whole range check.
    if (m.overflow) ThrowRange("stoull");
    return m.negative ? 0u - m.value : m.value;
}

float ParseFloat(std::string_view text) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // A second sign is no number.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) ThrowInvalid("stof");
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data()) ThrowInvalid("stof");
    if (ec == std::errc::result_out_of_range) ThrowRange("stof");
    // "1e39" fits a double but not a float and is refused here. The isfinite test lets a written
    // "inf" through as infinity.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) ThrowRange("stof");
    return static_cast<float>(negative ? -value : value);
}

}  // namespace kestrava
