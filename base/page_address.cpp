/*
 * Walks an address once from left to right and builds the masked copy: user information, host,
 * path parts, then query and fragment. One index marks how far the input has been handled, and
 * each stage starts where the one before it stopped.
 */
#include "base/page_address.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kMask[] = "****";
constexpr size_t kKeyLength = 16;

// The cast to unsigned char is needed because isalpha and isdigit are undefined for negative char
// values.
bool LooksLikeKey(std::string_view part) {
    const auto has = [&](int (*test)(int)) {
        return std::any_of(part.begin(), part.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    return part.size() >= kKeyLength && has(isalpha) && has(isdigit);
}

// "a=1&b&c=" -> "a=****&****&c=": the values of a query or fragment.
std::string MaskValues(std::string_view values) {
    std::string out;
    size_t begin = 0;
    // The last part ends at size(), which puts begin at size() + 1 and stops the loop; an empty
    // part adds nothing.
    while (begin <= values.size()) {
        const size_t end = std::min(values.find('&', begin), values.size());
        const std::string_view pair = values.substr(begin, end - begin);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            out += pair.empty() ? "" : kMask;
        else
            out += std::string(pair.substr(0, equals + 1)) + (equals + 1 < pair.size() ? kMask : "");
        if (end < values.size()) out += '&';
        begin = end + 1;
    }
    return out;
}

}  // namespace

std::string MaskPageAddress(std::string_view url) {
    std::string out;
    size_t at = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        const size_t start = scheme + 3;
        const size_t authorityEnd = std::min(url.find_first_of("/?#", start), url.size());
        // Searching backwards finds the last '@' of the authority, so "a@b@host" becomes
        // "****@host" and no piece of the user information is left over.
        const size_t userEnd = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        out = std::string(url.substr(0, start));
        if (userEnd != std::string_view::npos && userEnd >= start) {
            out += std::string(kMask) + "@";
            at = userEnd + 1;
        } else {
            at = start;
        }
        out += url.substr(at, authorityEnd - at);
        at = authorityEnd;
    }
    // The path, part by part.
    const size_t pathEnd = std::min(url.find_first_of("?#", at), url.size());
    while (at < pathEnd) {
        const size_t slash = std::min(url.find('/', at), pathEnd);
        const std::string_view part = url.substr(at, slash - at);
        out += LooksLikeKey(part) ? std::string_view(kMask) : part;
        if (slash < pathEnd) out += '/';
        at = slash + 1;
    }
    // After a last part without a slash the loop leaves the index one past pathEnd, which would
    // skip the '?' or '#'.
    at = pathEnd;
    // The query and then the fragment.
    while (at < url.size()) {
        const char mark = url[at];
        // A query stops at '#', a fragment runs to the end: "?k=1#t" becomes "?k=****#****".
        const size_t end = mark == '?' ? std::min(url.find('#', at + 1), url.size()) : url.size();
        out += mark;
        out += MaskValues(url.substr(at + 1, end - at - 1));
        at = end;
    }
    return out;
}
