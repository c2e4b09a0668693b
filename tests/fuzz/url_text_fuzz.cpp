// URL splitting and percent-decoding of addresses a user or a peer hands in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "base/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CUrlParts parts(text);
    const std::string decoded = UrlDecode(text);
    // Decoding never lengthens a text.
    if (decoded.size() > text.size()) __builtin_trap();
    return 0;
}
