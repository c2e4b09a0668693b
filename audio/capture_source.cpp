#include "audio/capture_source.h"

namespace acapture {

bool ICaptureSource::isEqual(const ICaptureSource& other) const {
    return this == &other || (m_name == other.m_name && m_type == other.m_type);
}

void ICaptureSource::assign(const ICaptureSource& other) {
    if (this == &other) return;
    m_name = other.m_name;
    m_type = other.m_type;
    m_params.copy(other.m_params);
    m_volume = other.m_volume;
    m_trackId = other.m_trackId;
}

}  // namespace acapture
