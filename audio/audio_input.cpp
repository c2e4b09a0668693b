#include "audio/audio_input.h"

namespace acapture {

bool IAudioInput::isEqual(const IAudioInput& other) const {
    if (this == &other) return true;
    return m_id.empty() ? m_name == other.m_name : m_id == other.m_id;
}

void IAudioInput::assign(const IAudioInput& other) {
    m_name = other.m_name;
    m_displayName = other.m_displayName;
    m_id = other.m_id;
}

}  // namespace acapture
