#pragma once
// The canvas effects a fake core lists for the effects dialog: the 25 post-effects of a scene's
// canvas in the core's order, with their categories and parameters (ranges, defaults, step 1;
// the transfer tables' packed values; the LUT's and the transition's list and text entries,
// which carry no numbers), and a 320 x 180 "preview" picture of its own colour for every
// gallery effect.
//
//   kvtest::FakeEffects effects(core);
//   for (auto& effect : kvtest::CanvasEffectCatalogue()) effects.Add(effect);
#include <cstdint>
#include <string>
#include <vector>

#include "base/effect_param_desc.h"

namespace kvtest {

// Categories of the catalogue.
inline constexpr int32_t kColorCategory = 1;
inline constexpr int32_t kLutCategory = 2;
inline constexpr int32_t kUnsharpCategory = 3;
inline constexpr int32_t kArtisticCategory = 4;
inline constexpr int32_t kFramesCategory = 6;
inline constexpr int32_t kTransitionsCategory = 7;

// The packed defaults of the transfer tables: three bands (0xFF in the top byte) and two bands
// (0xFFFF in the top 16 bits).
inline constexpr int32_t kThreeBandDefault = static_cast<int32_t>(0xFF003264u);
inline constexpr int32_t kTwoBandDefault = static_cast<int32_t>(0xFFFF0064u);

std::vector<EffectParamDesc> CanvasEffectCatalogue();

// The colour (0xRRGGBB) of the effect's "preview" picture in the catalogue.
uint32_t CataloguePictureColour(const std::string& effectName);

// A 320 x 180 picture filled with the colour.
PreviewImage SolidPicture(uint32_t rgb);

}  // namespace kvtest
