/*
 * Records frames under a lock for a test to read back, while the scripted answers and the control
 * value are atomics read without it. The driver hands out one and the same camera, so recorded
 * frames outlast a new search.
 */
#include "platform/vcam/recording_camera.h"

namespace platform::vcam {

void RecordingCamera::Reserve(size_t frames) {
    std::lock_guard<std::mutex> guard(lock_);
    frames_.reserve(frames);
}

std::vector<RecordingCamera::Frame> RecordingCamera::Frames() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
}

size_t RecordingCamera::FrameCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_.size();
}

void RecordingCamera::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    // The vector keeps its capacity, so room reserved earlier still serves after clearing.
    frames_.clear();
}

bool RecordingCamera::GetOpenedFormats(uint32_t& mask) {
    if (failMask_) return false;
    mask = mask_;
    return true;
}

bool RecordingCamera::SetFrame(uint32_t property, const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    frames_.push_back({property, count, {}});
    // A null pointer is still recorded with its count, only without bytes.
    if (keepBytes_ && bytes) frames_.back().bytes.assign(bytes, bytes + count);
    return true;
}

bool RecordingCamera::SetControlValue(uint32_t value) {
    control_ = value;
    return true;
}

bool RecordingCamera::GetControlValue(uint32_t& value) {
    value = control_;
    return true;
}

std::shared_ptr<IVirtualCamera> RecordingCameraDriver::FindByName(const std::string& name) {
    // Counts failed searches too.
    ++findCalls_;
    return present_ && name == kDriverName ? camera_ : nullptr;
}

}  // namespace platform::vcam
