#pragma once
// The process-wide restream state the streamer hands to the engine: whether restream settings
// were given, a copy of them and the base address of the backend. The restream mode flag itself is
// the engine's (EngineSetRestreamMode); this state completes it. Any thread may call these.
#include <optional>
#include <string>

#include "broadcast/stream_records.h"

namespace bcast {

// Clears the present flag and the stored base address; the settings copy stays until replaced.
void ClearRestreamSettings();
// Sets the present flag, keeps a copy of `settings` and, when their URL is not empty, makes it the
// base address.
void SetRestreamSettings(const StreamSettings& settings);
bool RestreamSettingsPresent();
// The copy last given, whether or not it is present.
StreamSettings RestreamSettingsCopy();

// The backend address used when the restream settings carry no URL (a setting; empty by default).
void SetRestreamDefaultAddress(std::string address);
// The restream settings' URL when one was given, else the default backend address.
std::string RestreamBaseAddress();

}  // namespace bcast
