/*
 * Compares and copies device entries; a copy takes the three texts and leaves the target's
 * capability records alone.
 */
#include "audio/audio_input.h"

namespace acapture {

bool IAudioInput::isEqual(const IAudioInput& other) const {
    if (this == &other) return true;
    return id_.empty() ? name_ == other.name_ : id_ == other.id_;
}

void IAudioInput::assign(const IAudioInput& other) {
    name_ = other.name_;
    displayName_ = other.displayName_;
    id_ = other.id_;
}

}  // namespace acapture
