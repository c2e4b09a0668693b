#pragma once
// The "source" elements of a scene's video and audio contexts, with their layers, parameters and
// the kind's own child. Writing works from records the video side fills (video_records.h);
// reading turns every child of a "sources" element into a SourceDesc for the core, which makes
// the sources after the load. Numbers that do not parse end the load (xml_elements.h).
#include <vector>

#include "base/source_desc.h"
#include "project/xml_node.h"

namespace kestrava {

// The mark of an audio "source" whose "volume" holds the track's volume; without it the volume
// is not read, and the source comes back at the default level.
inline constexpr const char* kVolumeSetAttribute = "volumeSet";

// Appends one record per child of the node, whatever the child's name (a child that is no
// "source" adds a record of kind 0). Returns the node's next sibling.
const CXmlNode* ReadSourcesElement(const CXmlNode* node, std::vector<SourceDesc>& sources);
// Fills the record from a "source" node; the record is untouched when the node is another one.
const CXmlNode* ReadSourceElement(const CXmlNode* node, SourceDesc& source);
// "params": parameter name to its texts ("strings" > "string", else the param's own text).
const CXmlNode* ReadParamsElement(const CXmlNode* node, SourceProperties& properties);

}  // namespace kestrava
