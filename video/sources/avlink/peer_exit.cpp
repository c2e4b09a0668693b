/*
 * Puts a peer's exit status into words for the log, trying the known codes first, then signals,
 * else the bare number.
 */
#include "video/sources/avlink/peer_exit.h"

#include <string.h>

namespace avlink {

std::string PeerExitMeaning(int exit) {
    const std::string code = "exit code " + std::to_string(exit);
    switch (exit) {
        case kPeerExitClosed: return code + ": it closed";
        case kPeerExitNoRenderer: return code + ": its Chromium could not be started";
        case kPeerExitOrphaned: return code + ": it found kestrava gone";
        default: break;
    }
    // Covers signals 1 to 64: 137 gives signal 9.
    if (exit > 128 && exit < 128 + 65) return std::string("signal ") + std::to_string(exit - 128) + " (" + strsignal(exit - 128) + ")";
    return code;
}

}  // namespace avlink
