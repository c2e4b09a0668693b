#pragma once
// How the effect controls (check box, slider, range control) talk to the core about the one
// canvas effect they hold a copy of: the two requests, and which entry of the copy a control
// with a given caption edits. UI thread only.
//
// A control bound to a whole effect carries the effect's name as caption and edits its first
// entry; a control bound to one parameter carries the parameter's name, and before applying it
// renames every other entry "__unused__" so the core changes that one parameter only.
#include <cstdint>
#include <string>

#include "base/effect_param_desc.h"

namespace ui {

inline constexpr uint32_t kCmdGetCanvasEffect = 66;    // the core's CMD_GET_CANVAS_EFFECT
inline constexpr uint32_t kCmdApplyCanvasEffect = 67;  // the core's CMD_APPLY_CANVAS_EFFECT

// The entry name that matches no property of any effect.
inline constexpr const char* kUnusedParamName = "__unused__";

// Sends the request with the effect as record (nothing without a view). A request the core's
// handler fails with an exception is logged and leaves the record as it was: the control goes on.
void AskCore(uint32_t command, EffectParamDesc& effect);

// The first entry when the effect's name is the caption, else the entry named like the
// caption, else null.
EffectParamEntry* FindBoundEntry(EffectParamDesc& effect, const std::string& caption);

// Renames every entry not named like the caption "__unused__"; nothing when the effect's name
// is the caption.
void MarkOtherParamsUnused(EffectParamDesc& effect, const std::string& caption);

// A float truncated toward zero as a 32-bit integer; NaN gives 0 and values beyond the range
// give its ends, so odd numbers from the core never reach an undefined conversion.
int32_t TruncateToInt(double value);

}  // namespace ui
