/*
 * Compares the text before the first "://" with the four schemes; an address without that
 * separator is refused.
 */
#include "broadcast/restream/ingest_scheme.h"

#include <string_view>

#include "base/text.h"

namespace bcast {

bool IsAcceptedIngestUrl(const std::string& url) {
    const size_t end = url.find("://");
    if (end == std::string::npos) return false;
    const std::string_view scheme(url.data(), end);
    for (const char* accepted : {"rtmp", "rtmps", "ws", "wss"})
        if (text::EqualsIgnoreCase(scheme, accepted)) return true;
    return false;
}

}  // namespace bcast
