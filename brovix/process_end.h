#pragma once
// The one way a brovix process ends: the first caller runs the final step (ending the page
// renderer's Chromium) and then ends the process at once with its code, without destructors or
// exit handlers, so no thread can be caught half-way through a teardown. Later callers, on
// other threads, wait for that end.
#include <functional>

namespace brovix {

inline constexpr int kExitClosed = 0;      // "close", a failed link start, a failed framework start
inline constexpr int kExitOrphaned = 255;  // the main program's instance lock is gone (-1)

// The step that runs before the process ends; set once, before any thread may call EndProcess.
void SetFinalStep(std::function<void()> step);
[[noreturn]] void EndProcess(int code);

}  // namespace brovix
