#pragma once
// An owning, ordered list of effects (the order is the order of application) with a bypass
// that switches every enabled effect off and back on.
#include <vector>

#include "base/collection.h"
#include "video/compositor/effects/video_effect.h"

namespace vcapture {

class IVideoEffects : public capture::ICollection<IVideoEffect> {
public:
    // Records the indexes of the enabled effects and clears their flags.
    virtual void disableAll();
    // Sets the flag of every recorded effect again, in order, then forgets them. An index
    // beyond the list (effects removed meanwhile) throws the collection's out-of-range error.
    virtual void restore();
    // Restores when something is recorded, else disables when anything is enabled.
    virtual void toggleBypass();
    virtual bool anyEnabled();

private:
    std::vector<int32_t> bypass_;
};

}  // namespace vcapture
