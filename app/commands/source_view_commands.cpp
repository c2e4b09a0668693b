// The canvas panel's gestures on a source of the active scene: scrolling a page, zooming and
// panning the layer's source rectangle, the source's size, still pictures in preview windows,
// a webcam's own settings and the preview's scale.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "app/commands/source_lookup.h"
#include "base/parse_number.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"
#include "video/sources/web_browser_source.h"
#include "video/sources/webcam_source.h"

namespace kestrava {

namespace {

enum ScrollCode : int32_t {
    kScrollUp = 1,
    kScrollDown = 2,
    kScrollLeft = 3,
    kScrollRight = 4,
    kZoomIn = 5,
    kZoomOut = 6,
};

constexpr int32_t kWheelStep = 12;
constexpr double kZoomInFactor = 0.95;
constexpr double kZoomOutFactor = 1.05;
// The view never shrinks to this fraction of the source's width or below.
constexpr int32_t kSmallestViewDivisor = 20;

struct Rect {
    int32_t x, y, width, height;
};

// The property's texts as decimal numbers; nothing unless it has at least `count` texts.
std::optional<std::vector<int32_t>> NumbersOf(const SourceDesc& record, const char* key, size_t count) {
    const auto it = record.properties.find(key);
    if (it == record.properties.end() || it->second.size() < count) return std::nullopt;
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(ParseIntPrefix(it->second[i].c_str()));
    return numbers;
}

// The (first, second) values the page's scroll operation takes for codes 1-4.
std::optional<std::pair<int32_t, int32_t>> WheelStepOf(int32_t code) {
    switch (code) {
    case kScrollUp: return std::pair{0, kWheelStep};
    case kScrollDown: return std::pair{0, -kWheelStep};
    case kScrollLeft: return std::pair{kWheelStep, 0};
    case kScrollRight: return std::pair{-kWheelStep, 0};
    default: return std::nullopt;
    }
}

// The zoomed source rectangle, or nothing when it stays as it is.
std::optional<Rect> Zoomed(const Rect& view, int32_t sourceWidth, int32_t sourceHeight, bool in) {
    const double aspect = double(sourceWidth) / double(sourceHeight);
    const auto width = static_cast<int32_t>(std::trunc(double(view.width) * (in ? kZoomInFactor : kZoomOutFactor)));
    if (width <= sourceWidth / kSmallestViewDivisor) return std::nullopt;
    if (width > sourceWidth) return Rect{0, 0, sourceWidth, sourceHeight};
    const auto height = static_cast<int32_t>(std::trunc(double(width) / aspect));
    if (width == view.width && height == view.height) return std::nullopt;
    // Keeps the centre as far as the left and top edges allow.
    const int32_t x = std::max(0, view.x - (width - view.width) / 2);
    const int32_t y = std::max(0, view.y - (height - view.height) / 2);
    return Rect{x, y, width, height};
}

// One axis of a pan: the view moves against the pointer and stays inside the source.
int32_t PannedStart(int32_t start, int32_t length, int32_t sourceLength, int32_t delta) {
    if (delta > 0) return std::max(0, start - delta);
    if (start + length - delta < sourceLength) return start - delta;
    // A view wider than its source has no right place: its left edge stays on the source.
    return std::max(0, sourceLength - length);
}

Rect SourceRectOf(const vcapture::CMMFLayer& layer) {
    const std::array<int32_t, 4> rect = layer.getSourceRect();
    return {rect[0], rect[1], rect[2], rect[3]};
}

void SetSourceRect(vcapture::CMMFLayer& layer, const Rect& rect) {
    layer.setSourceRect(uint32_t(rect.x), uint32_t(rect.y), uint32_t(rect.width), uint32_t(rect.height));
}

vcapture::ICaptureSource* RecordSource(CApp& app, const SourceDesc& record) {
    return FindVideoSource(app.GetActiveCaptureContext(), record.id, record.kind);
}

// The layer of a source with a native size of two non-zero sides; null otherwise.
vcapture::CMMFLayer* SizedLayer(vcapture::ICaptureSource& source) {
    const vcapture::ICaptureSource::Size* size = source.getSize();
    if (!size || size->width <= 0 || size->height <= 0) return nullptr;
    return source.getLayerForCommands();
}

}  // namespace

void CApp::ScrollSource(const SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(*this, record);
    const auto code = NumbersOf(record, "scroll", 1);
    if (!source || !code) return;
    if (const auto step = WheelStepOf(code->front())) {
        if (record.kind != kSourceWebPage) return;
        if (auto* page = dynamic_cast<vcapture::IWebBrowserSource*>(source))
            page->setScrollPosition(step->first, step->second);
        return;
    }
    if (code->front() != kZoomIn && code->front() != kZoomOut) return;
    vcapture::CMMFLayer* layer = SizedLayer(*source);
    if (!layer) return;
    const vcapture::ICaptureSource::Size size = *source->getSize();
    if (const auto zoomed = Zoomed(SourceRectOf(*layer), size.width, size.height, code->front() == kZoomIn))
        SetSourceRect(*layer, *zoomed);
}

void CApp::PanSource(const SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(*this, record);
    const auto delta = NumbersOf(record, "pan", 2);
    if (!source || !delta || ((*delta)[0] == 0 && (*delta)[1] == 0)) return;
    vcapture::CMMFLayer* layer = SizedLayer(*source);
    if (!layer) return;
    const vcapture::ICaptureSource::Size size = *source->getSize();
    Rect view = SourceRectOf(*layer);
    view.x = PannedStart(view.x, view.width, size.width, (*delta)[0]);
    view.y = PannedStart(view.y, view.height, size.height, (*delta)[1]);
    SetSourceRect(*layer, view);
}

void CApp::GetSourceSize(SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(*this, record);
    if (!source || !source->getSize()) return;
    record.nativeWidth = source->getSize()->width;
    record.nativeHeight = source->getSize()->height;
}

void CApp::ShowPreviewPicture(const PreviewPicture& picture) {
    if (picture.window == platform::ui::kNoWindow || picture.width == 0 || picture.height == 0 || !picture.pixels ||
        picture.width > INT32_MAX || picture.height > INT32_MAX)
        return;
    for (const auto& scene : project_.scenes) {
        vcapture::ICaptureContext* context = CaptureContextOf(scene->videoContext);
        vcapture::IVideoRenderers* renderers = context ? context->getRenderers() : nullptr;
        if (!renderers) continue;
        for (vcapture::IVideoRenderer* renderer : capture::CollectionRange(*renderers)) {
            auto* window = dynamic_cast<vcapture::IWindowRenderer*>(renderer);
            if (!window || renderer->getKind() != vcapture::kRendererWindow || window->getWindow() != picture.window)
                continue;
            window->showPicture(int32_t(picture.width), int32_t(picture.height), picture.pixels);
            return;
        }
    }
}

void CApp::ShowWebcamProperties(const SourceDesc& record) {
    vcapture::ICaptureContext* context = GetActiveCaptureContext();
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return;
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*sources)) {
        if (!source || source->getType() != vcapture::kKindWebcam || record.id != source->getId()) continue;
        if (auto* webcam = dynamic_cast<vcapture::IWebcamSource*>(source)) webcam->showSettings(view_.MainWindowHandle());
        return;
    }
}

std::array<double, 2> CApp::GetPreviewScale() {
    kestrava::CScene* scene = project_.GetActiveScene();
    vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
    vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr;
    if (!canvas) return {0.0, 0.0};
    const vcapture::CanvasSize size = canvas->getSize();
    const std::optional<SizeI> preview = view_.ScenePreviewSize();
    if (!preview || size.width <= 0 || size.height <= 0) return {0.0, 0.0};
    return {double(preview->width) / double(size.width), double(preview->height) / double(size.height)};
}

}  // namespace kestrava
