/*
 * Settles a new source's id, places its layer and reports a failed add. Placement runs through
 * three steps: PlaceByRecordOrFit takes the record's geometry or passes on to FitAndCentre, which
 * scales the size to the canvas and leaves the writing to CentreOnCanvas. Nothing is kept between
 * calls; the record, source and layer passed in are changed directly.
 */
#include "app/commands/add_source_steps.h"

#include "base/logfile.h"
#include "platform/ui/message_box.h"
#include "video/compositor/canvas.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"

namespace kestrava {

void ShowAddError(const CKVExcept& e) {
    g_logfile.PrintW("Exception: %s", e.Message());
    platform::ui::MessageBox(platform::ui::kNoWindow, e.Message(), "Error",
                             platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

void ApplyIdRule(SourceDesc& request, vcapture::ICaptureSource& source) {
    if (request.id.empty())
        request.id = source.getId();
    else
        source.setId(request.id.c_str());
}

void CentreOnCanvas(const vcapture::CMMFCanvas& canvas, vcapture::CMMFLayer& layer, SizeI size) {
    const vcapture::CanvasSize bounds = canvas.getSize();
    layer.setSize({size.width, size.height});
    // A 1280x720 layer on a 1920x1080 canvas lands at 320, 180. A layer larger than the canvas
    // gets a negative position.
    layer.setPosition({(bounds.width - size.width) / 2, (bounds.height - size.height) / 2});
}

void FitAndCentre(vcapture::ICaptureContext& context, vcapture::CMMFLayer& layer, SizeI size) {
    vcapture::CMMFCanvas* canvas = context.getCanvas();
    if (!canvas) return;
    const vcapture::CanvasSize bounds = canvas->getSize();
    CentreOnCanvas(*canvas, layer, FitInside({bounds.width, bounds.height}, size));
}

void PlaceByRecordOrFit(const SourceDesc& request, vcapture::ICaptureContext* canvasContext,
                        vcapture::CMMFLayer& layer, SizeI fitSize) {
    // Both must be set: a record of 640x0 is fitted instead, and its x and y are ignored.
    if (request.width != 0 && request.height != 0) {
        layer.setSize({request.width, request.height});
        layer.setPosition({request.x, request.y});
    } else if (canvasContext) {
        FitAndCentre(*canvasContext, layer, fitSize);
    }
}

}  // namespace kestrava
