#pragma once
// Files embedded into the executable at build time (cmake/Resources.cmake), found by
// (name, type) with both compared without regard to case.
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::sys {

namespace detail {
struct EmbeddedResource {
    const char* name;
    const char* type;
    const unsigned char* begin;
    const unsigned char* end;
};
}  // namespace detail

// The bytes of the resource; empty when this executable holds no such resource.
std::span<const uint8_t> FindResource(std::string_view name, std::string_view type);

}  // namespace platform::sys
