#pragma once
// The stream presets a project keeps: "presets" with the user's presets (the built-in ones,
// whose SIDs are empty or begin with '-', are never stored) and one "preset" directly below
// "project" for the restream preset when it differs from the automatic one. Options are stored
// as key and current value only; the encoder schemas give the rest back when a read preset is
// normalised. Encoder names are kept as they are ("libfdk_aac" included).
//
// The readers only build records; the project load hands them to the preset store
// (AddStreamPreset, SetRestreamPreset), whose lock covers every change.
#include <string>
#include <vector>

#include "broadcast/stream_preset.h"

namespace kestrava {

class CXmlNode;

// Empties the list, then reads every "preset" child of the first "presets" in document order
// below `root`; of presets with the same SID only the first is kept (one warning per repeat).
void ReadPresetsElement(const CXmlNode* root, std::vector<StreamPreset>& presets);
// Null for null; a node other than "preset" comes back unchanged; a "preset" fills the preset,
// which is then normalised, and gives its next sibling. Numbers that do not parse throw.
const CXmlNode* ReadPresetElement(const CXmlNode* node, StreamPreset& preset);
// Null for null; a node other than "props" comes back unchanged; "props" appends one option per
// "prop" with a non-empty "par" and a "val" (as text) and gives its next sibling.
const CXmlNode* ReadPropsElement(const CXmlNode* node, std::vector<EncoderOption>& options);
// Null for null; an "rc" sets the mode name and, when that is not empty, reads the mode options
// from its first child. Gives the next sibling whatever the node's name.
const CXmlNode* ReadRateControlElement(const CXmlNode* node, std::string& mode,
                                       std::vector<EncoderOption>& modeOptions);
// The first "preset" directly below the root's "project": when it is named "Restream" with a
// SID other than "default", it becomes the restream preset (SetRestreamPreset).
void ReadRestreamPresetElement(const CXmlNode* root);

}  // namespace kestrava
