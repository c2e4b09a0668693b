#pragma once
// The one process-wide list of stream presets (five built-in ones first, then those of projects
// and the user), and the separate restream preset.
//
// One lock serialises every change of the list or the restream preset and the stream starter's
// use of a preset (from StreamChannel::FindPreset to the end of CollectOptions), so the preset
// it reads is neither moved nor changed meanwhile. The store functions take it themselves; code
// that changes a preset in place (a dialog committing its edited copy) or keeps a reference into
// the list holds it with CAutoLock(StreamPresetLock()).
#include "base/auto_lock.h"
#include "broadcast/stream_preset.h"

#include <string>
#include <vector>

CriticalSection& StreamPresetLock();

// The list. The first call puts the best hardware encoder present into the automatic preset
// (index 0) and the restream preset; every call runs DetectGpuEncoders first.
std::vector<StreamPreset>& GetStreamPresets();
// Appends a copy unless a preset with the same SID is listed; the number of presets afterwards.
size_t AddStreamPreset(const StreamPreset& preset);
// Removes the preset at that position (later ones move up; nothing when outside the list);
// returns the position.
size_t RemoveStreamPreset(size_t position);

// The restream preset; a copy of the automatic preset with SID "default" first when its SID is
// neither "default" nor "custom".
StreamPreset& GetRestreamPreset();
// Copies the preset into the restream preset, then sets the SID "default" when size, frame
// rate and both encodings equal the automatic preset's, else "custom".
void SetRestreamPreset(const StreamPreset& preset);
// Names the restream preset "Restream" (SID "default", a copy of the automatic preset) unless
// it already has a name.
void NameRestreamPreset();

// The video encoder the automatic preset takes, walking the schemas in order: "h264_nvenc"
// when available ends the walk, "libx264" is passed over, any other available one is taken and
// the walk goes on. Empty when none is available.
std::string ChooseHardwareEncoder(const std::vector<EncoderInfo>& videoSchemas);
