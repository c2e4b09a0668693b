// The add-webcam, add-monitor and add-window handlers: a new source of the scene with its layer
// fitted into the canvas. Each catches its own CKVExcept (the monitor and window handlers also
// show it); a source created before a failure stays in the scene.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "base/fit_inside.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/windows.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/full_screen_source.h"
#include "video/sources/webcam_source.h"
#include "video/sources/window_source.h"

namespace kestrava {

namespace {

// A new webcam layer's width when it is not the canvas's only layer, and the picture size assumed for a
// webcam whose capture size is not known.
constexpr SizeI kDefaultWebcamTarget{1280, 720};

bool MonitorExists(uint64_t monitor) {
    platform::x11::Connection connection;
    if (!connection.Valid()) return false;
    const std::vector<platform::x11::MonitorInfo> monitors = platform::x11::ListMonitors(connection);
    return std::any_of(monitors.begin(), monitors.end(),
                       [monitor](const platform::x11::MonitorInfo& info) { return info.id == monitor; });
}

// The layer size of a new webcam: the whole canvas when it is the canvas's only layer, else
// 1280 wide; the webcam's aspect kept, at most the canvas's height. A webcam that stood in for a
// vanished one comes without a capture size: it is placed as a 1280x720 picture.
SizeI WebcamTarget(vcapture::CMMFCanvas* canvas, SizeI webcam) {
    SizeI target{0, 0};
    SizeI bounds{0, 0};
    if (canvas) {
        const vcapture::CanvasSize size = canvas->getSize();
        bounds = {size.width, size.height};
        if (canvas->getLayers()->size() == 1) target = bounds;
    }
    const bool sizeKnown = webcam.width > 0 && webcam.height > 0;
    if (target.width == 0 || !sizeKnown) target = kDefaultWebcamTarget;
    if (!sizeKnown) webcam = kDefaultWebcamTarget;
    target.height = static_cast<int32_t>(static_cast<float>(webcam.height) / static_cast<float>(webcam.width) *
                                         static_cast<float>(target.width));
    if (target.height > bounds.height) {
        target.height = bounds.height;
        target.width = static_cast<int32_t>(static_cast<float>(webcam.width) / static_cast<float>(webcam.height) *
                                            static_cast<float>(bounds.height));
    }
    return target;
}

}  // namespace

vcapture::ICaptureSource* CApp::AddWindow(SourceDesc& request) {
    platform::x11::Connection connection;
    const std::optional<platform::x11::WindowFacts> facts =
        request.handle != 0 && request.kind == kSourceWindow && connection.Valid()
            ? platform::x11::ReadWindowFacts(connection, request.handle)
            : std::nullopt;
    if (!facts) {
        g_logfile.PrintW("Couldn't add source: non existing window");
        return nullptr;
    }
    if (facts->minimised) platform::x11::ShowWindowWithoutActivating(connection, request.handle);

    vcapture::ICaptureSource* source = nullptr;
    try {
        vcapture::ICaptureContext* context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindWindow);
        if (!source) return nullptr;
        vcapture::CMMFLayer* layer = source->getLayer();
        if (!layer) return source;
        ApplyIdRule(request, *source);
        source->setName(request.name.c_str());
        if (auto* window = dynamic_cast<vcapture::IWindowSource*>(source)) window->setWindow(request.handle);
        SizeI size{source->getSize()->width, source->getSize()->height};
        if (size.width == 0 || size.height == 0) size = {layer->getSize().width, layer->getSize().height};
        FitAndCentre(*context, *layer, size);
        source->start();
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddMonitor(SourceDesc& request, vcapture::ICaptureContext* context) {
    if (request.handle != 0 && !MonitorExists(request.handle)) {
        g_logfile.PrintW("Couldn't add source: monitor not found");
        return nullptr;
    }
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindScreen);
        if (!source) return nullptr;
        if (auto* screen = dynamic_cast<vcapture::IFullScreenSource*>(source)) screen->setMonitor(request.handle);
        if (vcapture::CMMFLayer* layer = source->getLayer()) {
            ApplyIdRule(request, *source);
            source->setName(request.name.c_str());
            // The active scene's canvas, also when the source goes into another context.
            vcapture::ICaptureContext* active = GetActiveCaptureContext();
            if (active) FitAndCentre(*active, *layer, {layer->getSize().width, layer->getSize().height});
        }
        source->start();
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddWebcam(WebcamInfo& request, vcapture::ICaptureContext* context) {
    vcapture::ICaptureSource* source = nullptr;
    try {
        std::vector<WebcamInfo> webcams;
        EnumWebcams(webcams);
        if (webcams.empty()) return nullptr;
        const bool present = std::any_of(webcams.begin(), webcams.end(),
                                         [&](const WebcamInfo& webcam) { return webcam.deviceId == request.deviceId; });
        // The first webcam stands in for one that is gone.
        if (!present) request = webcams.front();

        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindWebcam);
        if (!source) return nullptr;
        source->setId(request.deviceId.c_str());
        source->setName(request.name.c_str());
        source->setPath(request.devicePath.c_str());
        if (auto* webcam = dynamic_cast<vcapture::IWebcamSource*>(source)) {
            webcam->setResolution(request.width, request.height);
            webcam->setFrameRate(request.frameRate);
        }
        if (vcapture::CMMFLayer* layer = source->getLayer()) {
            vcapture::ICaptureContext* active = GetActiveCaptureContext();
            vcapture::CMMFCanvas* canvas = active ? active->getCanvas() : nullptr;
            const SizeI target = WebcamTarget(canvas, {request.width, request.height});
            const int32_t canvasWidth = canvas ? canvas->getSize().width : 0;
            layer->setSize({target.width, target.height});
            layer->setPosition({(canvasWidth - target.width) / 2, 0});
        }
        if (!request.deferred) source->start();
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Exception: %s", e.Message());
    }
    return source;
}

}  // namespace kestrava
