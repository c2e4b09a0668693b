/*
 * Cuts user information out of an address by searching its authority part, and writes prefixed
 * lines to standard error.
 */
#include "video/sources/trelcam/log_address.h"

#include <algorithm>
#include <cstdio>

namespace trelcam {

std::string AddressWithoutUser(std::string_view address) {
    const size_t scheme = address.find("://");
    const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t end = std::min(address.find_first_of("/?#", authority), address.size());
    // The last '@' counts, so one inside a password goes too, while one in the path stays:
    // "u:p@cam/x@y" becomes "cam/x@y".
    const size_t at = address.substr(authority, end - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, authority)) + std::string(address.substr(authority + at + 1));
}

void LogLine(const std::string& line) { std::fprintf(stderr, "trelcam: %s\n", line.c_str()); }

}  // namespace trelcam
