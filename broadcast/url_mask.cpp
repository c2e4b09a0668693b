/*
 * Overwrites the secret parts of stream addresses with as many asterisks as they had characters,
 * so the text keeps its length. A list is cut at each '|' and every piece is masked on its own,
 * since each has its own user info and last slash.
 */
#include "broadcast/url_mask.h"

namespace bcast {
namespace {

std::string MaskOne(std::string_view url) {
    std::string masked(url);
    const size_t scheme = masked.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = masked.find_first_of("/?#", start);
        const size_t at = masked.rfind('@', end == std::string::npos ? masked.size() : end);
        if (at != std::string::npos && at >= start) masked.replace(start, at - start, at - start, '*');
    }
    const size_t slash = masked.rfind('/');
    // A slash of the scheme itself ("rtmp://host") leaves no key to hide.
    if (slash != std::string::npos && (scheme == std::string::npos || slash > scheme + 2))
        masked.replace(slash + 1, masked.size() - slash - 1, masked.size() - slash - 1, '*');
    return masked;
}

}  // namespace

std::string MaskStreamUrl(std::string_view url) {
    std::string result;
    if (url.substr(0, 4) == "tee:") {
        result = "tee:";
        url.remove_prefix(4);
    }
    size_t begin = 0;
    while (true) {
        const size_t bar = url.find('|', begin);
        result += MaskOne(url.substr(begin, bar == std::string_view::npos ? url.npos : bar - begin));
        // The last piece has no bar after it, so the loop ends only once that piece is masked.
        if (bar == std::string_view::npos) break;
        result += '|';
        begin = bar + 1;
    }
    return result;
}

}  // namespace bcast
