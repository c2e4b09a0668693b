/*
 * Reads the process's only argument as a decimal 32-bit number and gives 0 for anything else, such
 * as "12x" or an overflowing value.
 */
#include "brovix/connection_id.h"

#include <charconv>
#include <cstring>

namespace brovix {

int32_t ConnectionIdFromArguments(int argc, const char* const* argv) {
    if (argc != 2 || argv[1] == nullptr) return 0;
    const char* text = argv[1];
    const char* end = text + std::strlen(text);
    int32_t id = 0;
    const auto [stop, error] = std::from_chars(text, end, id);
    return error == std::errc() && stop == end ? id : 0;
}

}  // namespace brovix
