#pragma once
// How a brovix process ends: its exit codes, which kestrava reads to say why a page renderer
// went away.
#include <string>

namespace avlink {

inline constexpr int kPeerExitClosed = 0;       // "close", or a link that could not start
inline constexpr int kPeerExitNoRenderer = 3;   // its Chromium could not be started
inline constexpr int kPeerExitOrphaned = 255;   // kestrava's instance lock is gone (-1)

// Why a peer that ended with `exit` (an exit code, or 128 + a signal) ended, in words for the log.
std::string PeerExitMeaning(int exit);

}  // namespace avlink
