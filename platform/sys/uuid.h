#pragma once
#include <string>

namespace platform::sys {
// A new random UUID as 36 lower-case characters with hyphens; empty on failure.
std::string NewUuidText();
}
