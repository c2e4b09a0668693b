/*
 * Splits a URL at its separators and only then percent-decodes each piece, so an escaped "/" or
 * "@" ends up inside a part instead of dividing it. The constructor lets Split fill the object and
 * resets it when Split refuses, since fields set before the refusal would otherwise remain. The
 * two free functions at the end search the raw text instead; they neither decode nor validate, so
 * they also take text the constructor would refuse.
 */
#include "base/url_parts.h"

#include <cctype>

#include "base/text.h"

namespace {

// The longest part each field may hold, in characters.
constexpr size_t kMaxScheme = 31, kMaxHost = 255, kMaxUser = 127, kMaxPassword = 127, kMaxPath = 2047,
                 kMaxExtra = 2083;

// Decodes in one pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits behind it
// is copied as it stands, and "+" stays "+".
std::string PercentDecode(std::string_view s) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ValidScheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::string DefaultPort(std::string_view scheme) {
    if (text::EqualsIgnoreCase(scheme, "http")) return "80";
    if (text::EqualsIgnoreCase(scheme, "https")) return "443";
    if (text::EqualsIgnoreCase(scheme, "ftp")) return "21";
    return "0";
}

bool Fits(const std::string& part, size_t maxChars) { return text::CountCodePoints(part) <= maxChars; }

bool Split(std::string_view url, CUrlParts& p) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos || !ValidScheme(url.substr(0, sep))) return false;
    p.scheme = std::string(url.substr(0, sep));
    std::string_view rest = url.substr(sep + 3);

    size_t extraAt = rest.find_first_of("?#");
    std::string_view extra = extraAt == std::string_view::npos ? std::string_view() : rest.substr(extraAt);
    rest = rest.substr(0, extraAt);
    size_t pathAt = rest.find('/');
    std::string_view authority = rest.substr(0, pathAt);
    std::string_view path = pathAt == std::string_view::npos ? std::string_view() : rest.substr(pathAt);

    // The last "@" ends the user information, so "u:p@ss@host" gives the password "p@ss" and the
    // host "host".
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t colon = userInfo.find(':');
        p.userName = PercentDecode(userInfo.substr(0, colon));
        if (colon != std::string_view::npos) p.password = PercentDecode(userInfo.substr(colon + 1));
    }

    std::string_view host = authority, port;
    // "[::1]:8080" gives the host "::1" without its brackets and the port "8080"; the colons
    // inside the brackets must not be taken for the one before the port.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (port.empty()) {
        p.port = DefaultPort(p.scheme);
    } else {
        // At most five digits keep stoul far from overflow; going through a number also drops
        // leading zeros, so "0080" becomes "80".
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
        unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
        if (value > 65535) return false;
        p.port = std::to_string(value);
    }
    p.hostName = PercentDecode(host);
    p.urlPath = PercentDecode(path);
    p.extraInfo = PercentDecode(extra);

    // The limits count characters after decoding, so "%C3%A9" counts as one.
    return Fits(p.scheme, kMaxScheme) && Fits(p.hostName, kMaxHost) && Fits(p.userName, kMaxUser) &&
           Fits(p.password, kMaxPassword) && Fits(p.urlPath, kMaxPath) && Fits(p.extraInfo, kMaxExtra);
}

}  // namespace

CUrlParts::CUrlParts(std::string_view url) {
    if (!Split(url, *this)) *this = CUrlParts();
}

std::string MaskUrlPassword(std::string_view url) {
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos) return std::string(url);
    const size_t authorityAt = sep + 3;
    const std::string_view authority = url.substr(authorityAt, url.find_first_of("/?#", authorityAt) - authorityAt);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    const size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) return std::string(url);
    std::string masked(url.substr(0, authorityAt + colon + 1));
    masked += "****";
    masked += url.substr(authorityAt + at);
    return masked;
}

bool HasUserInfo(std::string_view url) {
    for (size_t sep = url.find("://"); sep != std::string_view::npos; sep = url.find("://", sep + 3)) {
        const std::string_view rest = url.substr(sep + 3);
        if (rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos) return true;
    }
    return false;
}
