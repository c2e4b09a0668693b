#include "audio/mike_grabber.h"

#include <algorithm>
#include <cstring>

#include "audio/capture_context.h"
#include "base/kv_except.h"

namespace acapture {

CMikeGrabber::CMikeGrabber(ICaptureContext* context) : context_(context) {
    if (!context) throw CKVExcept("Audio MikeGrabber Error: Context pointer cannot be null. MikeGrabber is not created.");
    if (!context->getMixer()) throw CKVExcept("Audio MikeGrabber Error: Mixer Is Nullptr. MikeGrabber is not created.");
}

CMikeGrabber::~CMikeGrabber() { stop(); }

void CMikeGrabber::setVolume(int32_t percent) {
    if (CAMixer* mixer = context_->getMixer()) mixer->setVolume(trackId_, static_cast<float>(percent) * 0.01f);
    volume_ = percent;
}

void CMikeGrabber::setDeviceId(const char* id) {
    if (id) deviceId_ = id;
}

void CMikeGrabber::setDevicePath(const char* path) {
    if (path) devicePath_ = path;
}

void CMikeGrabber::start() {
    if (deviceId_.empty()) return;
    const int number = std::stoi(deviceId_);
    stop();
    deviceNumber_ = number;
    if (!thread_.Start("Microphone", [this](const platform::sys::StopToken& stop) { capture(stop); }))
        throw CKVExcept("Audio mike error: Start Grab Error");
}

void CMikeGrabber::stop() {
    thread_.RequestStop();
    thread_.Join(platform::sys::kInfinite);
}

void CMikeGrabber::capture(const platform::sys::StopToken& stop) {
    std::shared_ptr<platform::audio::IAudioBackend> backend = platform::audio::Backend();
    std::vector<platform::audio::CaptureDevice> devices = backend->ListCaptureDevices();
    const int32_t number = deviceNumber_;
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
        std::lock_guard<std::mutex> lock(lock_);
        stream.reset();
    }
    if (CAMixer* mixer = context_->getMixer()) mixer->removeTrack(trackId_);
}

void CMikeGrabber::push(const uint8_t* piece) {
    levelInfo_.name = name_.c_str();
    levelInfo_.detail = deviceId_.c_str();
    context_->getMixer()->pushSamples(trackId_, piece, kPieceBytes, &levelInfo_, false);
}

void CMikeGrabber::onBuffer(const uint8_t* data, size_t bytes) {
    std::unique_lock<std::mutex> lock(lock_, std::try_to_lock);
    if (!lock.owns_lock() || !context_->getMixer()) return;
    // While paused the device keeps recording and its buffers are discarded, so capture goes
    // on as soon as the source is resumed.
    if (paused_ || bytes > kBufferBytes) return;
    if (carryCount_ > 0) {
        const size_t k = std::min(kPieceBytes - carryCount_, bytes);
        std::memcpy(carry_ + carryCount_, data, k);
        carryCount_ += k;
        if (carryCount_ == kPieceBytes) {
            push(carry_);
            carryCount_ = 0;
        }
        data += k;
        bytes -= k;
    }
    for (; bytes >= kPieceBytes; data += kPieceBytes, bytes -= kPieceBytes) push(data);
    if (bytes > 0) {
        std::memcpy(carry_, data, bytes);
        carryCount_ = bytes;
    }
}

}  // namespace acapture
