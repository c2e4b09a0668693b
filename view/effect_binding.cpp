/*
 * Picks the entry of an effect copy that a caption stands for, narrows the copy to it before it is
 * applied, and converts its numbers safely to integers.
 */
#include "view/effect_binding.h"

#include <cmath>
#include <limits>

#include "view/mainwindow/core_requests.h"

namespace ui {

void AskCore(uint32_t command, EffectParamDesc& effect) { CoreCommand(command, &effect); }

EffectParamEntry* FindBoundEntry(EffectParamDesc& effect, const std::string& caption) {
    // The effect's own name wins over an entry of the same name. The pointer goes into
    // effect.entries and lasts only until that vector changes.
    if (effect.name == caption) return effect.entries.empty() ? nullptr : &effect.entries.front();
    for (EffectParamEntry& entry : effect.entries) {
        if (entry.name == caption) return &entry;
    }
    return nullptr;
}

void MarkOtherParamsUnused(EffectParamDesc& effect, const std::string& caption) {
    if (effect.name == caption) return;
    for (EffectParamEntry& entry : effect.entries) {
        // Overwrites the names in the caller's copy: afterwards FindBoundEntry returns null for
        // the other parameters.
        if (entry.name != caption) entry.name = kUnusedParamName;
    }
}

int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // The ends are handled before the cast: 3e9 gives 2147483647, while -2.7 reaches the cast and
    // gives -2.
    if (value <= kLow) return std::numeric_limits<int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace ui
