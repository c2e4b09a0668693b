#pragma once
#include <cstdint>

namespace brovix {

// The connection id of the link, from brovix's arguments: exactly one argument gives it in
// decimal (text that is not a whole 32-bit number gives 0); any other count gives 0.
int32_t ConnectionIdFromArguments(int argc, const char* const* argv);

}  // namespace brovix
