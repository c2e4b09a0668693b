#include "video/sources/webcam_source.h"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/camera/camera_io.h"
#include "platform/camera/camera_modes.h"
#include "platform/camera/camera_stream.h"
#include "platform/sys/result_code.h"
#include "platform/ui/camera_settings_dialog.h"
#include "video/compositor/layer.h"
#include "video/sources/webcam_picture.h"

namespace vcapture {

namespace cam = platform::camera;

namespace {

// A stop request is seen within this bound even while the camera sends nothing.
constexpr int kWaitSliceMs = 100;

// Usual frame rates of the capture-mode choice, whole frames per second.
constexpr uint32_t kLowestUsualRate = 25;
constexpr uint32_t kHighestUsualRate = 39;

std::string Describe(const cam::StreamFormat& format, uint32_t numerator, uint32_t denominator) {
    char text[160];
    std::snprintf(text, sizeof text, "  MF_MT_SUBTYPE %s\n  MF_MT_FRAME_SIZE W:%u H: %u\n  MF_MT_FRAME_RATE %u/%u\n"
                  "  MF_MT_DEFAULT_STRIDE %u\n",
                  cam::FourCcText(format.pixelFormat).c_str(), format.width, format.height, denominator, numerator,
                  format.stride);
    return text;
}

std::string Describe(const cam::CameraMode& mode) {
    return Describe({mode.pixelFormat, mode.width, mode.height, 0, 0}, mode.intervalNumerator,
                    mode.intervalDenominator);
}

// For a device whose own mode the source cannot show: its last mode the source shows at the
// size (the order the capture-mode choice keeps), else its first one; null when it has none.
const cam::CameraMode* ShownModeFor(const std::vector<cam::CameraMode>& modes, uint32_t width, uint32_t height) {
    const cam::CameraMode* first = nullptr;
    const cam::CameraMode* atSize = nullptr;
    for (const cam::CameraMode& mode : modes) {
        if (!WebcamPicture::Converts(mode.pixelFormat)) continue;
        if (!first) first = &mode;
        if (mode.width == width && mode.height == height) atSize = &mode;
    }
    return atSize ? atSize : first;
}

}  // namespace

// The open device and what the read thread works with. The thread co-owns it, so a thread
// detached after its bound still finds everything alive.
struct CMMFWebcamSource::Session {
    explicit Session(std::shared_ptr<platform::v4l2::IV4l2Io> io) : stream(std::move(io)) {}
    cam::CameraStream stream;
    cam::StreamFormat format;
    std::vector<cam::CameraMode> modes;
    uint32_t intervalNumerator = 0;
    uint32_t intervalDenominator = 0;
    WebcamPicture picture;
};

CMMFWebcamSource::CMMFWebcamSource(CMMFLayer& layer) : layer_(&layer) {}

CMMFWebcamSource::~CMMFWebcamSource() {
    stop();
    layer_->removeFromCanvas();
}

void CMMFWebcamSource::setResolution(int32_t width, int32_t height) {
    width_.store(width);
    height_.store(height);
}

void CMMFWebcamSource::getResolution(int32_t& width, int32_t& height) const {
    width = width_.load();
    height = height_.load();
}

void CMMFWebcamSource::setFrameRate(double rate) {
    // Whole frames per second; a value no integer holds is not stored.
    if (std::isfinite(rate) && rate > -2147483648.0 && rate < 2147483648.0) frameRate_.store(int32_t(rate));
}

void CMMFWebcamSource::setLayerSize() { layer_->setNativeSize({width_.load(), height_.load()}); }

void CMMFWebcamSource::start() {
    setBit(kStateRunning, true);
    setBit(kStateBit1 | kStateBit3, false);
    setLayerSize();
    if (!session_) open();
}

uint32_t CMMFWebcamSource::open() {
    if (session_) return 0;
    auto session = std::make_shared<Session>(cam::CameraIo());
    const int error = session->stream.Open(getPath());
    if (error) {
        const uint32_t result = platform::sys::ResultFromErrno(error);
        g_logfile.PrintA("Failed MFCreateSourceReaderFromMediaSource 0x%X", result);
        return result;
    }
    const uint32_t result = setNativeType(*session);

    cam::StreamFormat current;
    session->stream.GetFormat(current);
    std::printf("Source media type count: %zu, is first stream selected 1.\n", session->modes.size());
    std::printf("Default output media type for source reader:\n%s",
                Describe(current, session->intervalNumerator, session->intervalDenominator).c_str());

    if (!chooseOutputType(*session)) {
        g_logfile.PrintA("Failed MFCreateSourceReaderFromMediaSource 0x%X", platform::sys::kResultFail);
        return platform::sys::kResultFail;
    }
    cam::StreamFormat& format = session->format;
    session->stream.GetFormat(format);
    if (format.width && format.height) setResolution(int32_t(format.width), int32_t(format.height));
    setLayerSize();
    std::printf("pWebcamRealSourceType media type defined as:\n%s",
                Describe(format, session->intervalNumerator, session->intervalDenominator).c_str());
    std::fflush(stdout);

    if (const int startError = session->stream.Start()) {
        const uint32_t code = platform::sys::ResultFromErrno(startError);
        g_logfile.PrintA("Failed MFCreateSourceReaderFromMediaSource 0x%X", code);
        return code;
    }
    session_ = session;
    CMMFLayer* layer = layer_;
    readThread_.Start("WebcamReadThread", [session, layer](const platform::sys::StopToken& token) {
        const int wakeFd = token.StopEvent().PollFd();
        while (!token.StopRequested()) {
            const auto got = session->stream.Next(wakeFd, kWaitSliceMs, [&](const uint8_t* data, size_t bytes) {
                const WebcamPicture::Picture picture = session->picture.Convert(session->format, data, bytes);
                if (picture.pixels && !token.StopRequested())
                    layer->sendFrame(picture.pixels, int32_t(session->format.width), int32_t(session->format.height),
                                     picture.format, nullptr);
            });
            // A camera unplugged or taken by another program ends the thread without a word; the
            // layer keeps the last picture.
            if (got == cam::CameraStream::Result::kGone) return;
        }
    });
    return result;
}

uint32_t CMMFWebcamSource::setNativeType(Session& session) {
    auto io = cam::CameraIo();
    const int error = cam::ReadCameraModes(*io, session.stream.Fd(), session.modes);
    if (error) return platform::sys::ResultFromErrno(error);
    const cam::CameraMode* chosen = nullptr;
    for (const cam::CameraMode& mode : session.modes) {
        const uint32_t rate = mode.WholeFrameRate();
        // A format the picture path does not convert would stream and never show.
        if (WebcamPicture::Converts(mode.pixelFormat) && int64_t(mode.width) == width_.load() &&
            int64_t(mode.height) == height_.load() && rate >= kLowestUsualRate && rate <= kHighestUsualRate)
            chosen = &mode;  // the last match wins
    }
    if (!chosen) return 0;
    if (!session.stream.SetFormat(chosen->pixelFormat, chosen->width, chosen->height))
        return platform::sys::ResultFromErrno(errno);
    session.intervalNumerator = chosen->intervalNumerator;
    session.intervalDenominator = chosen->intervalDenominator;
    session.stream.SetFrameInterval(chosen->intervalNumerator, chosen->intervalDenominator);
    setResolution(int32_t(chosen->width), int32_t(chosen->height));
    setLayerSize();
    frameRate_.store(int32_t(chosen->WholeFrameRate()));
    std::printf("Webcam Source type set to: \n%s", Describe(*chosen).c_str());
    return 0;
}

bool CMMFWebcamSource::chooseOutputType(Session& session) {
    const uint32_t width = uint32_t(std::max(width_.load(), 0));
    const uint32_t height = uint32_t(std::max(height_.load(), 0));
    const uint32_t rate = uint32_t(std::max(frameRate_.load(), 1));
    // The device's last mode of the format at the requested size and rate; there is no converter
    // between the driver and us, so only a mode the device offers can be asked for.
    const auto offered = [&](uint32_t pixelFormat) {
        const cam::CameraMode* found = nullptr;
        for (const cam::CameraMode& mode : session.modes)
            if (mode.pixelFormat == pixelFormat && mode.width == width && mode.height == height &&
                mode.WholeFrameRate() == rate)
                found = &mode;
        return found;
    };
    cam::StreamFormat current;
    session.stream.GetFormat(current);
    if (!WebcamPicture::Converts(current.pixelFormat)) {
        const cam::CameraMode* shown = ShownModeFor(session.modes, width, height);
        if (!shown || !session.stream.SetFormat(shown->pixelFormat, shown->width, shown->height)) return false;
        session.stream.GetFormat(current);
        if (!WebcamPicture::Converts(current.pixelFormat)) return false;
    }
    // NV12 when offered; else the device's current YUY2 or I420 at the requested size; any other
    // format the source shows stays as the device has it.
    const cam::CameraMode* output = offered(cam::kFormatNv12);
    if (!output && (current.pixelFormat == cam::kFormatYuyv || current.pixelFormat == cam::kFormatI420))
        output = offered(current.pixelFormat);
    if (output && session.stream.SetFormat(output->pixelFormat, width, height)) {
        session.intervalNumerator = output->intervalNumerator;
        session.intervalDenominator = output->intervalDenominator;
    }
    if (!session.intervalNumerator) {
        session.intervalNumerator = 1;
        session.intervalDenominator = rate;
    }
    session.stream.SetFrameInterval(session.intervalNumerator, session.intervalDenominator);
    return true;
}

void CMMFWebcamSource::stop() {
    g_logfile.PrintA("Closing Webcam Source.");
    setBit(kStateRunning, false);
    StopThread(readThread_, 2000);
    if (session_) {
        g_logfile.PrintA("Shutting down source.");
        g_logfile.PrintA("Releasing source reader.");
        session_.reset();  // closes the device once the read thread has let go of it
    }
    g_logfile.PrintA("Releasing color converter.");
    g_logfile.PrintA("Updating state.");
    setBit(kStateRunning | kStateBit1, false);
    setFlags(0);
}

void CMMFWebcamSource::showSettings(platform::ui::WindowHandle owner) {
    settingsOwner_ = owner;
    if (settingsOpen_->exchange(true)) return;
    const std::string caption = *getName() ? getName() : getPath();
    std::shared_ptr<std::atomic<bool>> open = settingsOpen_;
    if (!platform::ui::GetCameraSettingsDialog().Open(getPath(), caption, [open] { open->store(false); }))
        settingsOpen_->store(false);
}

}  // namespace vcapture
