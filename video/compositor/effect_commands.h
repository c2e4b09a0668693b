#pragma once
// The effect commands behind the effect panels and galleries: an effect list (a canvas's
// post-effects or a layer's effects) is listed as EffectParamDesc records with their gallery
// previews, refreshed record by record, reset, and edited records are applied back to the
// same-named effect. The user interface only ever works on these copies.
#include <cstdint>
#include <string>
#include <vector>

#include "base/effect_param_desc.h"
#include "video/compositor/effects/effect_property.h"
#include "video/compositor/effects/video_effects.h"

namespace vcapture {

// The gallery group (and preview folder) of an effect category: 1 "Color" .. 7 "Transitions";
// empty for any other category.
const char* EffectGroupName(int32_t category);
// The gallery picture of an effect or list item: <resources>preview/<group>/<name>.jpg.
std::string EffectPreviewPath(int32_t category, const std::string& name);

namespace EffectPropertyList {
// Replaces the entries by one per property, in order.
void Assign(const std::vector<EffectProperty>& properties, std::vector<EffectParamEntry>& entries);
// Writes the entries' texts, items and values into the same-named properties (ranges and
// defaults stay). Integer values are truncated toward zero; values that are not finite are
// left out.
void CopyTo(const std::vector<EffectParamEntry>& entries, std::vector<EffectProperty>& properties);
}  // namespace EffectPropertyList

// Canvas effects. List appends one record per effect, with its gallery previews.
void ListCanvasEffects(IVideoEffects& effects, std::vector<EffectParamDesc>& records);
// Puts every effect back to its defaults; true when anything changed.
bool ResetCanvasEffects(IVideoEffects& effects);
// Refreshes the record from the first effect of its name; false (record untouched) when none.
bool GetCanvasEffect(IVideoEffects& effects, EffectParamDesc& record);
// Applies the record to the same-named effect: the flag to effects without properties, the
// entries and "_position" parameters to the first one with properties (the LUT effect is
// reloaded and its chosen table's preview put into the record).
void ApplyEffectParamDesc(IVideoEffects& effects, EffectParamDesc& record);

// Layer effects: no previews, no positions.
void ListLayerEffects(IVideoEffects& effects, std::vector<EffectParamDesc>& records);
bool GetLayerEffect(IVideoEffects& effects, EffectParamDesc& record);
bool ApplyLayerEffect(IVideoEffects& effects, const EffectParamDesc& record);

}  // namespace vcapture
