// Starting and stopping the single-source previews of the add-source dialogs (UI thread).
#include "app/commands/source_previews.h"

#include "app/app.h"
#include "base/source_desc.h"
#include "base/text.h"
#include "video/compositor/canvas.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"
#include "video/sources/text_source.h"
#include "video/sources/webcam_source.h"
#include "video/sources/window_source.h"

namespace kestrava {

namespace {

constexpr int32_t kPreviewWidth = 640;
constexpr int32_t kPreviewHeight = 480;

// The source of the context that already shows what the request asks for; null for none.
vcapture::ICaptureSource* FindServingSource(vcapture::ICaptureContext& context, int32_t type,
                                            const SourcePreviewDesc& request) {
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*context.getSources())) {
        if (source->getType() != type) continue;
        if (type == vcapture::kKindScreen) return source;
        if (type == vcapture::kKindWebcam && request.idText == source->getId()) return source;
        if ((type == vcapture::kKindMediaFile || type == vcapture::kKindImageFiles) &&
            text::EqualsIgnoreCase(source->getPath(), request.idText))
            return source;
        auto* window = dynamic_cast<vcapture::IWindowSource*>(source);
        if (type == vcapture::kKindWindow && window && window->getWindow() == request.window) return source;
    }
    return nullptr;
}

// A new source of the type set up for the request; null for the kinds without a preview here. A
// text preview always gets a new source: no text source serves another request.
vcapture::ICaptureSource* CreatePreviewSource(vcapture::ICaptureContext& context, int32_t type,
                                              const SourcePreviewDesc& request) {
    if (type != vcapture::kKindWebcam && type != vcapture::kKindScreen && type != vcapture::kKindWindow &&
        type != vcapture::kKindMediaFile && type != vcapture::kKindImageFiles && type != vcapture::kKindText)
        return nullptr;
    vcapture::ICaptureSource* source = context.createSource(type);
    if (!source) return nullptr;
    if (type == vcapture::kKindWebcam) {
        source->setId(request.idText.c_str());
        source->setPath(request.pathText.c_str());
        if (auto* webcam = dynamic_cast<vcapture::IWebcamSource*>(source))
            webcam->setResolution(kPreviewWidth, kPreviewHeight);
    } else if (type == vcapture::kKindMediaFile || type == vcapture::kKindImageFiles) {
        source->setPath(request.idText.c_str());
    } else if (type == vcapture::kKindText) {
        source->setName(request.idText.c_str());
        if (auto* text = dynamic_cast<vcapture::ITextSource*>(source)) text->setText(request.idText);
    } else if (type == vcapture::kKindWindow) {
        if (auto* window = dynamic_cast<vcapture::IWindowSource*>(source)) window->setWindow(request.window);
    }
    return source;
}

}  // namespace

CSourcePreview::~CSourcePreview() {
    RemoveWindowRenderers(*context_);
    // The canvas thread frees the context later; the devices are released now, so a webcam the
    // user just chose can be opened by the scene's source at once.
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*context_->getSources())) source->stop();
    context_->deleteContext();
}

void CApp::StartSourcePreview(const SourcePreviewDesc& request) {
    const auto key = std::make_pair(request.idText, request.kind);
    auto entry = sourcePreviews_.find(key);
    if (entry == sourcePreviews_.end())
        entry = sourcePreviews_.try_emplace(key, request, new vcapture::CVideoContext()).first;
    vcapture::ICaptureContext& context = entry->second.Context();
    context.getCanvas()->setSize({kPreviewWidth, kPreviewHeight});
    // The kind codes and the compositor's types map onto each other both ways.
    const int32_t type = CaptureTypeToSourceKind(request.kind);
    vcapture::ICaptureSource* source = FindServingSource(context, type, request);
    if (!source) source = CreatePreviewSource(context, type, request);
    if (!source) return;
    {
        CAutoLock lock(vcapture::CanvasLock());
        vcapture::IVideoRenderers& renderers = *context.getRenderers();
        if (auto* renderer =
                dynamic_cast<vcapture::IWindowRenderer*>(context.createRenderer(vcapture::kRendererWindow))) {
            renderer->bindWindow(request.window);
            // A window without a preview sink keeps no renderer behind.
            if (renderer->getKind() != vcapture::kRendererWindow) renderers.remove(renderers.size() - 1);
        }
        vcapture::ILayers& layers = *context.getCanvas()->getLayers();
        if (auto* first = layers.size() > 0 ? static_cast<vcapture::CMMFLayer*>(layers.at(0)) : nullptr) {
            first->setPosition({0, 0});
            first->setSize({kPreviewWidth, kPreviewHeight});
        }
    }
    source->start();
}

void CApp::StopSourcePreview(const SourcePreviewDesc& request) {
    sourcePreviews_.erase(std::make_pair(request.idText, request.kind));
}

}  // namespace kestrava
