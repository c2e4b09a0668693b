/*
 * Decides whether an address may be streamed to and words the reason when not. A single URL must
 * pass the scheme check and then the host check; a "tee:" list is split at "|" and each address
 * goes through the same checks until one fails.
 */
#include "broadcast/ingest_url.h"

#include <array>

#include "base/text.h"

namespace bcast {
namespace {

constexpr std::array<std::string_view, 4> kIngestSchemes = {"rtmp", "rtmps", "ws", "wss"};
constexpr std::string_view kTee = "tee:";

bool IsSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The text before the first ':' when it has the form of a scheme; empty otherwise.
std::string_view SchemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    // "/tmp/a:b" has no scheme because of its slashes, while a drive letter as in "C:" counts as
    // one and fails later against the known schemes.
    for (size_t i = 0; i < colon; ++i)
        if (!IsSchemeCharacter(url[i], i == 0)) return {};
    return url.substr(0, colon);
}

// The host of "scheme://[user@]host[:port][/...]": empty when missing.
std::string_view HostOf(std::string_view url) {
    const size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view authority = url.substr(start + 3);
    // The path goes first, so an "@" or ":" in it is not taken for user information or a port.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // A bracketed IPv6 address holds colons itself: "[::1]:1935" gives "::1". Without the
        // closing bracket there is no host.
        return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::string OneUrlProblem(std::string_view url) {
    const std::string_view scheme = SchemeOf(url);
    if (scheme.empty()) return "no scheme (rtmp, rtmps, ws or wss)";
    bool known = false;
    for (std::string_view ingest : kIngestSchemes) known = known || text::EqualsIgnoreCase(scheme, ingest);
    if (!known) return "the scheme \"" + std::string(scheme) + "\" is not rtmp, rtmps, ws or wss";
    // HostOf looks for the first "://", which the first test has shown to follow the scheme
    // directly.
    if (url.substr(scheme.size(), 3) != "://" || HostOf(url).empty())
        return "no host in \"" + std::string(scheme) + "://\"";
    return {};
}

}  // namespace

std::string IngestUrlProblem(std::string_view url) {
    // The prefix is matched in lower case only; "TEE:" is checked as a plain URL and refused for
    // its scheme.
    if (url.substr(0, kTee.size()) != kTee) return OneUrlProblem(url);
    std::string_view list = url.substr(kTee.size());
    // The tee muxer unquotes and unescapes its list: such a list is not split here the way it
    // would be there.
    if (list.find_first_of("\\'") != std::string_view::npos) return "a quoted or escaped \"tee:\" list";
    while (true) {
        const size_t bar = list.find('|');
        std::string_view slave = list.substr(0, bar);
        // "[option=value:...]" before an address.
        if (!slave.empty() && slave.front() == '[') {
            const size_t close = slave.find(']');
            slave = close == std::string_view::npos ? std::string_view() : slave.substr(close + 1);
        }
        // An empty address, as in "a||b" or after a trailing "|", fails here for want of a scheme.
        if (std::string problem = OneUrlProblem(slave); !problem.empty()) return problem;
        if (bar == std::string_view::npos) return {};
        list.remove_prefix(bar + 1);
    }
}

}  // namespace bcast
