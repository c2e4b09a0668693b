#include "audio/mike_grabber.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "audio/capture_context.h"
#include "base/kv_except.h"

namespace acapture {

namespace {

// The device number an id text names; -1 for text that is no number (a hand-edited project).
int32_t DeviceNumberOf(const std::string& id) {
    int32_t number = -1;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    return error == std::errc() && end == id.data() + id.size() ? number : -1;
}

// The device to open: by its unique name when the microphone has one, since positions shift
// when a device comes or goes; by position only for a microphone that was never given a name.
const platform::audio::CaptureDevice* ChooseDevice(const std::vector<platform::audio::CaptureDevice>& devices,
                                                  const std::string& path, int32_t number) {
    if (!path.empty()) {
        const auto named = std::find_if(devices.begin(), devices.end(),
                                        [&](const platform::audio::CaptureDevice& d) { return d.displayName == path; });
        return named == devices.end() ? nullptr : &*named;
    }
    if (number < 0 || static_cast<size_t>(number) >= devices.size()) return nullptr;
    return &devices[static_cast<size_t>(number)];
}

}  // namespace

CMikeGrabber::CMikeGrabber(ICaptureContext* context) : context_(context) {
    if (!context) throw CKVExcept("Audio MikeGrabber Error: Context pointer cannot be null. MikeGrabber is not created.");
    if (!context->getMixer()) throw CKVExcept("Audio MikeGrabber Error: Mixer Is Nullptr. MikeGrabber is not created.");
}

CMikeGrabber::~CMikeGrabber() { stop(); }

IAudioMixer* CMikeGrabber::trackMixer() const { return context_->getMixer(); }

void CMikeGrabber::setDeviceId(const char* id) {
    if (id) deviceId_ = id;
}

void CMikeGrabber::setDevicePath(const char* path) {
    if (path) devicePath_ = path;
}

void CMikeGrabber::start() {
    if (deviceId_.empty()) return;
    stop();
    deviceNumber_ = DeviceNumberOf(deviceId_);
    if (!thread_.Start("Microphone", [this, path = devicePath_](const platform::sys::StopToken& stop) {
            capture(stop, path);
        }))
        throw CKVExcept("Audio mike error: Start Grab Error");
}

void CMikeGrabber::stop() {
    thread_.RequestStop();
    thread_.Join(platform::sys::kInfinite);
}

void CMikeGrabber::capture(const platform::sys::StopToken& stop, const std::string& path) {
    std::shared_ptr<platform::audio::IAudioBackend> backend = platform::audio::Backend();
    std::vector<platform::audio::CaptureDevice> devices = backend->ListCaptureDevices();
    std::unique_ptr<platform::audio::ICaptureStream> stream;
    if (const platform::audio::CaptureDevice* device = ChooseDevice(devices, path, deviceNumber_)) {
        stream = backend->OpenCapture(device->displayName, kBufferBytes, kBufferCount,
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
