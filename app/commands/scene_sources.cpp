// What a scene holds, as the user interface lists it: one SourceDesc per video source, front-most
// layer first in z-order (the first source of the collection gets the highest value).
#include "app/app.h"
#include "app/commands/layer_record.h"
#include "app/commands/scene_capture_context.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"
#include "video/sources/full_screen_source.h"
#include "video/sources/text_source.h"
#include "video/sources/window_source.h"

namespace kestrava {

namespace {

// The kind's own values. A monitor's handle is listed too, so that the user interface can tell
// which monitors a scene already captures.
void FillKindValues(SourceDesc& record, vcapture::ICaptureSource& source) {
    switch (record.kind) {
    case kSourceWindow:
        if (auto* window = dynamic_cast<vcapture::IWindowSource*>(&source)) record.handle = window->getWindow();
        break;
    case kSourceMonitor:
        if (auto* screen = dynamic_cast<vcapture::IFullScreenSource*>(&source)) record.handle = screen->getMonitor();
        break;
    case kSourceImages:
    case kSourceMediaFile:
        record.path = source.getPath();
        break;
    case kSourceText:
        if (auto* text = dynamic_cast<vcapture::ITextSource*>(&source)) {
            record.text = text->getText();
            record.format = text->getFormat();
        }
        break;
    default:
        break;
    }
}

}  // namespace

void CApp::ListSceneSources(std::vector<SourceDesc>& list, ISceneVideo* video) {
    list.clear();
    vcapture::ICaptureContext* context = video ? CaptureContextOf(video) : GetActiveCaptureContext();
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return;
    const int32_t count = sources->size();
    for (int32_t i = 0; i < count; ++i) {
        vcapture::ICaptureSource* source = sources->at(i);
        if (!source) continue;
        SourceDesc& record = list.emplace_back();
        record.zOrder = count - 1 - i;
        record.sourceNumber = source->getIndex();
        record.kind = CaptureTypeToSourceKind(source->getType());
        record.name = source->getName();
        record.id = source->getId();
        record.nativeWidth = source->getSize()->width;
        record.nativeHeight = source->getSize()->height;
        if (vcapture::CMMFLayer* layer = source->getLayer()) FillFromLayer(record, *layer);
        FillKindValues(record, *source);
    }
}

}  // namespace kestrava
