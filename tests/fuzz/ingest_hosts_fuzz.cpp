// The user-editable table of ingest hosts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "broadcast/ingest_hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> errors;
    // The view carries its size because the input has no closing NUL. The errors are collected and
    // then dropped.
    ParseIngestHosts(std::string_view(reinterpret_cast<const char*>(data), size), errors);
    return 0;
}
