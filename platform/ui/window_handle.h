#pragma once
// A window of the user interface as the rest of the program sees it: a number that is never
// reused while the process runs. 0 names no window. A handle whose window is gone stays
// harmless: every call that names it fails or does nothing.
#include <cstdint>

namespace platform::ui {

using WindowHandle = std::uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

}  // namespace platform::ui
