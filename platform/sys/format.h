#pragma once
// printf-style formatting that ignores the process locale (Qt sets it; files and logs must
// not get decimal commas).
#include <cstdarg>
#include <string>

namespace platform::sys {

std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::sys
