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

[[noreturn]] void ThrowInvalid() { throw std::invalid_argument("invalid stoi argument"); }
[[noreturn]] void ThrowRange() { throw std::out_of_range("stoi argument out of range"); }

// Sign and magnitude of a decimal integer; the magnitude saturates beyond 64 bits.
struct Magnitude {
    bool negative = false;
    uint64_t value = 0;
    bool overflow = false;
};

Magnitude ReadMagnitude(std::string_view text) {
    Magnitude m;
    text = SkipSpace(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        m.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), m.value, 10);
    if (end == text.data()) ThrowInvalid();
    m.overflow = ec == std::errc::result_out_of_range;
    return m;
}

}  // namespace

std::string FormatInt32(int32_t value) { return std::to_string(value); }

std::string FormatUInt32(uint32_t value) { return std::to_string(value); }

std::string FormatFloat(double value) { return platform::sys::Format("%f", value); }

int32_t ParseInt32(std::string_view text) {
    Magnitude m = ReadMagnitude(text);
    const uint64_t limit = m.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (m.overflow || m.value > limit) ThrowRange();
    return m.negative ? static_cast<int32_t>(-static_cast<int64_t>(m.value)) : static_cast<int32_t>(m.value);
}

uint32_t ParseUInt32Wrapping(std::string_view text) {
    Magnitude m = ReadMagnitude(text);
    if (m.overflow || m.value > std::numeric_limits<uint32_t>::max()) ThrowRange();
    const uint32_t value = static_cast<uint32_t>(m.value);
    return m.negative ? 0u - value : value;
}

float ParseFloat(std::string_view text) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // A second sign is no number.
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) ThrowInvalid();
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data()) ThrowInvalid();
    if (ec == std::errc::result_out_of_range) ThrowRange();
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) ThrowRange();
    return static_cast<float>(negative ? -value : value);
}

}  // namespace kestrava
