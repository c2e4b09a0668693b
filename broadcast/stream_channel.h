#pragma once
// One broadcast destination as the user configures it: a service of the catalogue, its ingest
// address and credentials, the preset it is encoded with and whether it starts with the others.
#include "broadcast/stream_preset.h"

#include <cstdint>
#include <string>

struct StreamChannel {
    // Defaults below; the first channel of a run also names the restream preset "Restream".
    StreamChannel();
    StreamChannel(const StreamChannel&) = default;
    StreamChannel& operator=(const StreamChannel&) = default;

    // The channel's preset in the preset list: the first whose SID equals the channel's, else the
    // automatic preset (also for an empty SID). Null only when the list is empty. The pointer
    // stays valid while the preset store is unchanged: hold StreamPresetLock() while using it.
    StreamPreset* FindPreset() const;

    std::string displayName;
    int32_t serviceIndex = 0;  // row of the service catalogue ("channel" in the project file)
    std::string url;
    std::string streamKey;  // secrets: never logged
    std::string user;
    std::string password;
    std::string token;
    std::string preset;  // SID of the preset
    uint8_t active = 1;  // takes part when all streams start
    int32_t streamIndex = -1;  // the channel's stream in the streamer while one exists
};

// The user interface's request to read or replace one channel (commands 46 and 47).
struct ChannelQuery {
    int32_t index = -1;
    StreamChannel channel;
};

// A channel's stream as the user interface shows it (command 52).
struct ChannelState {
    enum State : int32_t {
        kConnecting = 1,
        kStreaming = 2,
        kStreamingToo = 3,
        kPaused = 4,
        kDisconnecting = 5,
        kClosed = 6,
        kError = 7,
        kErrorToo = 8,
    };
    enum Flag : uint32_t { kFileRecorder = 1, kStarted = 2, kAutoRestart = 4 };

    int32_t index = 0;  // in
    int32_t state = 0;
    uint32_t flags = 0;
    std::string message;
};

// The user interface's state for one channel's stream (command 51).
struct ChannelStateChange {
    int32_t index = 0;
    int32_t state = 0;
};
