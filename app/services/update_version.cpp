/*
 * Reads a version text into three numbers, writes them back as text and unpacks a file version
 * into the same form, so that versions compare as numbers.
 */
#include "app/services/update_version.h"

#include <cctype>

namespace kestrava {

namespace {

constexpr int kLargestPart = 65535;

// Reads decimal digits at `at`; false when there are none or the number passes kLargestPart.
bool ReadPart(const std::string& text, size_t& at, int& part) {
    const size_t first = at;
    long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so value never passes 655359 and cannot overflow, however long
        // the run of digits is.
        if (value > kLargestPart) return false;
        ++at;
    }
    part = static_cast<int>(value);
    return at > first;
}

}  // namespace

std::string UpdateVersion::Text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

std::optional<UpdateVersion> ParseUpdateVersion(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) return std::nullopt;
    UpdateVersion version;
    if (!ReadPart(text, at, version.major) || at >= text.size() || text[at++] != '.') return std::nullopt;
    // "10.3" fails here, as no point follows the 3, while "010.3.0-x" passes and its text becomes
    // "10.3.0".
    if (!ReadPart(text, at, version.minor) || at >= text.size() || text[at++] != '.') return std::nullopt;
    if (!ReadPart(text, at, version.build)) return std::nullopt;
    return version;
}

UpdateVersion UpdateVersionOf(uint64_t fileVersion) {
    return {static_cast<int>(fileVersion & 0xFFFF), static_cast<int>((fileVersion >> 16) & 0xFFFF),
            static_cast<int>((fileVersion >> 32) & 0xFFFF)};
}

}  // namespace kestrava
