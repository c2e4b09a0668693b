#include "audio/audio_output.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_driver.h"
#include "base/logfile.h"

CAudioOutput::CAudioOutput(const char* name) : CAudioOutput(name, acapture::CAudioDriver::Instance()) {}

CAudioOutput::CAudioOutput(const char* name, acapture::CAudioDriver& driver) : m_driver(driver) {
    if (!name) {
        m_device = platform::audio::Backend()->OpenPlayback();
        if (!m_device) g_logfile.PrintA("Failed to open default wave output device");
    }
    m_driver.open();
}

CAudioOutput::~CAudioOutput() { Close(); }

void CAudioOutput::Write(const void* data, int32_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    while (m_device && left > 0) {
        const size_t slot = m_writeIndex;
        if (m_device->IsQueued(slot)) {
            // The device is 2.3 s behind: drop this block rather than overwrite queued sound.
            ++m_dropped;
            left = 0;
            break;
        }
        const size_t n = std::min(left, kBufferBytes - m_fill[slot]);
        std::memcpy(m_device->SlotData(slot) + m_fill[slot], p, n);
        m_fill[slot] += static_cast<uint32_t>(n);
        if (m_fill[slot] < kBufferBytes) break;  // waits for the next call; the driver gets these bytes
        m_fill[slot] = 0;
        m_device->Queue(slot);
        m_writeIndex = (slot + 1) % kRingSize;
        p += n;
        left -= n;
    }
    if (m_driver.isOpen()) m_driver.write(p, left);
}

void CAudioOutput::Close() { m_device.reset(); }
