#pragma once
// The one way a brovix process ends: the first caller runs the final step (ending the page
// renderer's Chromium) and then ends the process at once with its code, without destructors or
// exit handlers, so no thread can be caught half-way through a teardown. Later callers, on
// other threads, wait for that end.
#include <functional>

#include "video/sources/avlink/peer_exit.h"

namespace brovix {

inline constexpr int kExitClosed = avlink::kPeerExitClosed;          // "close", a failed link start
inline constexpr int kExitNoRenderer = avlink::kPeerExitNoRenderer;  // Chromium could not be started
inline constexpr int kExitOrphaned = avlink::kPeerExitOrphaned;      // kestrava's instance lock is gone

// The step that runs before the process ends; set once, before any thread may call EndProcess.
void SetFinalStep(std::function<void()> step);
[[noreturn]] void EndProcess(int code);

}  // namespace brovix
