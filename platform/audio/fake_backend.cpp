/*
 * Implements the in-memory sound backend. Opening a stream hands ownership to the caller and keeps
 * a plain pointer in a list, through which a test finds the stream and feeds or plays it; the
 * stream's destructor takes the pointer out again. The backend's lock guards the lists and the
 * scripted settings, while a device capture guards its recorded bytes with a lock of its own.
 */
#include "platform/audio/fake_backend.h"

#include <algorithm>

namespace platform::audio {

// Takes the backend's lock itself, so a stream must not be destroyed by a thread that already
// holds it.
template <typename T>
void FakeAudioBackend::Forget(std::vector<T*>& list, T* item) {
    std::lock_guard<std::mutex> lock(lock_);
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

FakeAudioBackend::Capture::Capture(std::shared_ptr<FakeAudioBackend> owner, std::string source,
                                   size_t chunkBytes, CaptureCallback callback)
    : owner_(std::move(owner)), source_(std::move(source)), chunkBytes_(chunkBytes), callback_(std::move(callback)) {}

// The body runs before owner_ is released, so the backend, with its list and lock, is still alive
// here even if the test has dropped it.
FakeAudioBackend::Capture::~Capture() { owner_->Forget(owner_->captures_, this); }

FakeAudioBackend::DeviceCapture::DeviceCapture(std::shared_ptr<FakeAudioBackend> owner, std::string source,
                                               DeviceFormat format)
    : owner_(std::move(owner)), source_(std::move(source)), format_(format) {}

FakeAudioBackend::DeviceCapture::~DeviceCapture() { owner_->Forget(owner_->deviceCaptures_, this); }

void FakeAudioBackend::DeviceCapture::Record(const uint8_t* data, size_t bytes) {
    std::lock_guard<std::mutex> lock(lock_);
    recorded_.insert(recorded_.end(), data, data + bytes);
}

void FakeAudioBackend::DeviceCapture::End() {
    std::lock_guard<std::mutex> lock(lock_);
    ended_ = true;
}

// Hands over everything recorded so far and empties the store, so no byte is read twice. After
// End, bytes still unread are not delivered.
bool FakeAudioBackend::DeviceCapture::Read(std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(lock_);
    if (ended_) return false;
    out.insert(out.end(), recorded_.begin(), recorded_.end());
    recorded_.clear();
    return true;
}

FakeAudioBackend::Playback::Playback(std::shared_ptr<FakeAudioBackend> owner) : owner_(std::move(owner)) {}

FakeAudioBackend::Playback::~Playback() { owner_->Forget(owner_->playbacks_, this); }

// Stops at the first slot that is not queued, even if later ones are. With readSlot_ at 99 and
// slots 99 and 0 queued, Play(5) plays both, returns 2 and leaves readSlot_ at 1.
size_t FakeAudioBackend::Playback::Play(size_t maxSlots) {
    size_t played = 0;
    while (played < maxSlots && IsQueued(readSlot_)) {
        played_.insert(played_.end(), SlotData(readSlot_), SlotData(readSlot_) + kSlotBytes);
        Release(readSlot_);
        readSlot_ = (readSlot_ + 1) % kSlotCount;
        ++played;
    }
    return played;
}

void FakeAudioBackend::SetDevices(std::vector<CaptureDevice> devices) {
    std::lock_guard<std::mutex> lock(lock_);
    devices_ = std::move(devices);
}

void FakeAudioBackend::SetPlaybackAvailable(bool available) {
    std::lock_guard<std::mutex> lock(lock_);
    playbackAvailable_ = available;
}

void FakeAudioBackend::SetDeviceFormat(DeviceFormat format) {
    std::lock_guard<std::mutex> lock(lock_);
    deviceFormat_ = format;
}

FakeAudioBackend::DeviceCapture* FakeAudioBackend::LastDeviceCapture() {
    std::lock_guard<std::mutex> lock(lock_);
    return deviceCaptures_.empty() ? nullptr : deviceCaptures_.back();
}

// The pointer is not owned and holds only as long as whoever opened the capture keeps it.
FakeAudioBackend::Capture* FakeAudioBackend::LastCapture() {
    std::lock_guard<std::mutex> lock(lock_);
    return captures_.empty() ? nullptr : captures_.back();
}

FakeAudioBackend::Playback* FakeAudioBackend::LastPlayback() {
    std::lock_guard<std::mutex> lock(lock_);
    return playbacks_.empty() ? nullptr : playbacks_.back();
}

size_t FakeAudioBackend::OpenCaptures() {
    std::lock_guard<std::mutex> lock(lock_);
    return captures_.size();
}

std::vector<CaptureDevice> FakeAudioBackend::ListCaptureDevices() {
    std::lock_guard<std::mutex> lock(lock_);
    return devices_;
}

std::unique_ptr<ICaptureStream> FakeAudioBackend::OpenCapture(const std::string& source, size_t chunkBytes,
                                                              size_t, CaptureCallback callback) {
    // shared_from_this needs the backend to be held by a shared_ptr already; one on the stack
    // would throw here.
    auto capture = std::make_unique<Capture>(shared_from_this(), source, chunkBytes, std::move(callback));
    std::lock_guard<std::mutex> lock(lock_);
    captures_.push_back(capture.get());
    return capture;
}

std::unique_ptr<IDeviceCapture> FakeAudioBackend::OpenDeviceCapture(const std::string& source, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> lock(lock_);
    if (deviceFormat_.channels <= 0) return nullptr;
    // The format is copied into the capture, so a later SetDeviceFormat leaves open captures as
    // they are.
    auto capture = std::make_unique<DeviceCapture>(shared_from_this(), source, deviceFormat_);
    deviceCaptures_.push_back(capture.get());
    return capture;
}

std::unique_ptr<IPlaybackStream> FakeAudioBackend::OpenPlayback() {
    std::lock_guard<std::mutex> lock(lock_);
    if (!playbackAvailable_) return nullptr;
    auto playback = std::make_unique<Playback>(shared_from_this());
    playbacks_.push_back(playback.get());
    return playback;
}

}  // namespace platform::audio
