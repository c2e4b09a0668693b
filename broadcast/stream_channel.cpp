/*
 * Finds a channel's preset in the shared list by SID.
 */
#include "broadcast/stream_channel.h"

#include "broadcast/preset_store.h"

StreamChannel::StreamChannel() { NameRestreamPreset(); }

StreamPreset* StreamChannel::FindPreset() const {
    CAutoLock lock(StreamPresetLock());
    std::vector<StreamPreset>& presets = GetStreamPresets();
    if (presets.empty()) return nullptr;
    if (!preset.empty()) {
        for (StreamPreset& candidate : presets)
            if (candidate.sid == preset) return &candidate;
    }
    // Reached for an empty and an unmatched SID alike, so the automatic preset must stay first.
    return &presets.front();
}
