#pragma once
// The "effects" element that a canvas and each layer hold: one "effect" per effect with its
// flag and one "prop" per property. Reading keeps the texts (EffectSetting); they are applied to
// the live effects' records afterwards, since how a value reads depends on the property's type
// and default.
#include <vector>

#include "base/source_desc.h"
#include "project/video_records.h"

namespace kestrava {

class CXmlFile;
class CXmlNode;

// "effects" with every effect of the list, also when the list is empty.
void WriteEffectsElement(CXmlFile& file, const std::vector<EffectRecord>& effects);
// The "effect" children of an "effects" node, in order.
std::vector<EffectSetting> ReadEffectsElement(const CXmlNode& effects);
// Each setting goes to the first record of its name (none: skipped) and marks it read. A value
// that reads as zero, or does not read, leaves a number property as it is unless its default is
// zero; an unsigned value that is no number throws (std::invalid_argument, std::out_of_range).
void ApplyEffectSettings(const std::vector<EffectSetting>& settings, std::vector<EffectRecord>& effects);

}  // namespace kestrava
