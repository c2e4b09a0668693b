#include "video/compositor/effects/video_effects.h"

namespace vcapture {

void IVideoEffects::disableAll() {
    bypass_.clear();
    for (int32_t i = 0; i < size(); ++i) {
        IVideoEffect* effect = at(i);
        if (!effect->isEnabled()) continue;
        bypass_.push_back(i);
        effect->setEnabled(false);
    }
}

void IVideoEffects::restore() {
    // Cleared first so that an out-of-range index does not leave a stale list behind.
    const std::vector<int32_t> recorded = std::move(bypass_);
    bypass_.clear();
    for (int32_t index : recorded) at(index)->setEnabled(true);
}

void IVideoEffects::toggleBypass() {
    if (!bypass_.empty())
        restore();
    else if (anyEnabled())
        disableAll();
}

bool IVideoEffects::anyEnabled() {
    for (int32_t i = 0; i < size(); ++i)
        if (at(i)->isEnabled()) return true;
    return false;
}

}  // namespace vcapture
