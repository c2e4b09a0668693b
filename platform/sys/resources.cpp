#include "platform/sys/resources.h"

#include <strings.h>

#include <string>

namespace platform::sys {
namespace detail {
// Defined by the table generated for an executable; absent (null) in one without resources.
extern const EmbeddedResource kEmbeddedResources[] __attribute__((weak));
}  // namespace detail

namespace {
bool SameIgnoringCase(const char* a, std::string_view b) {
    return std::string_view(a).size() == b.size() && strncasecmp(a, b.data(), b.size()) == 0;
}
}  // namespace

std::span<const uint8_t> FindResource(std::string_view name, std::string_view type) {
    if (!detail::kEmbeddedResources) return {};
    for (const auto* r = detail::kEmbeddedResources; r->name; ++r) {
        if (SameIgnoringCase(r->name, name) && SameIgnoringCase(r->type, type))
            return {reinterpret_cast<const uint8_t*>(r->begin), static_cast<size_t>(r->end - r->begin)};
    }
    return {};
}

}  // namespace platform::sys
