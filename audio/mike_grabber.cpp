#include "audio/mike_grabber.h"

#include <algorithm>
#include <cstring>

#include "audio/capture_context.h"
#include "base/kv_except.h"

namespace acapture {

CMikeGrabber::CMikeGrabber(ICaptureContext* context) : m_context(context) {
    if (!context) throw CKVExcept("Audio MikeGrabber Error: Context pointer cannot be null. MikeGrabber is not created.");
    if (!context->getMixer()) throw CKVExcept("Audio MikeGrabber Error: Mixer Is Nullptr. MikeGrabber is not created.");
}

CMikeGrabber::~CMikeGrabber() { stop(); }

void CMikeGrabber::setVolume(int32_t percent) {
    if (CAMixer* mixer = m_context->getMixer()) mixer->setVolume(m_trackId, static_cast<float>(percent) * 0.01f);
    m_volume = percent;
}

void CMikeGrabber::setDeviceId(const char* id) {
    if (id) m_deviceId = id;
}

void CMikeGrabber::setDevicePath(const char* path) {
    if (path) m_devicePath = path;
}

void CMikeGrabber::start() {
    if (m_deviceId.empty()) return;
    const int number = std::stoi(m_deviceId);
    stop();
    m_deviceNumber = number;
    if (!m_thread.Start("Microphone", [this](const platform::sys::StopToken& stop) { capture(stop); }))
        throw CKVExcept("Audio mike error: Start Grab Error");
}

void CMikeGrabber::stop() {
    m_thread.RequestStop();
    m_thread.Join(platform::sys::kInfinite);
}

void CMikeGrabber::capture(const platform::sys::StopToken& stop) {
    std::shared_ptr<platform::audio::IAudioBackend> backend = platform::audio::Backend();
    std::vector<platform::audio::CaptureDevice> devices = backend->ListCaptureDevices();
    const int32_t number = m_deviceNumber;
    std::unique_ptr<platform::audio::ICaptureStream> stream;
    if (number >= 0 && static_cast<size_t>(number) < devices.size()) {
        stream = backend->OpenCapture(devices[static_cast<size_t>(number)].displayName, kBufferBytes, kBufferCount,
                                      [this](const uint8_t* data, size_t bytes) { onBuffer(data, bytes); });
    }
    // A device that cannot be opened captures nothing; the thread ends at once.
    if (stream) {
        stop.StopEvent().Wait();
        // Ends delivery under the lock: a buffer arriving meanwhile finds the lock taken and is
        // dropped.
        std::lock_guard<std::mutex> lock(m_lock);
        stream.reset();
    }
    if (CAMixer* mixer = m_context->getMixer()) mixer->removeTrack(m_trackId);
}

void CMikeGrabber::push(const uint8_t* piece) {
    m_levelInfo.name = m_name.c_str();
    m_levelInfo.detail = m_deviceId.c_str();
    m_context->getMixer()->pushSamples(m_trackId, piece, kPieceBytes, &m_levelInfo, false);
}

void CMikeGrabber::onBuffer(const uint8_t* data, size_t bytes) {
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock() || !m_context->getMixer()) return;
    // While paused the device keeps recording and its buffers are discarded, so capture goes
    // on as soon as the source is resumed.
    if (m_paused || bytes > kBufferBytes) return;
    if (m_carryCount > 0) {
        const size_t k = std::min(kPieceBytes - m_carryCount, bytes);
        std::memcpy(m_carry + m_carryCount, data, k);
        m_carryCount += k;
        if (m_carryCount == kPieceBytes) {
            push(m_carry);
            m_carryCount = 0;
        }
        data += k;
        bytes -= k;
    }
    for (; bytes >= kPieceBytes; data += kPieceBytes, bytes -= kPieceBytes) push(data);
    if (bytes > 0) {
        std::memcpy(m_carry, data, bytes);
        m_carryCount = bytes;
    }
}

}  // namespace acapture
