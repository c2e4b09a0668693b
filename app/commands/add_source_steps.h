#pragma once
// The steps the add-source handlers share: the id rule, placing a new layer on a canvas, and
// reporting a failure. UI thread, like the handlers.
#include "base/fit_inside.h"
#include "base/kv_except.h"
#include "base/source_desc.h"

namespace vcapture {
class CMMFCanvas;
class CMMFLayer;
class ICaptureContext;
class ICaptureSource;
}  // namespace vcapture

namespace kestrava {

// Logs "Exception: %s" and shows the message in a box captioned "Error".
void ShowAddError(const CKVExcept& e);

// An empty record id takes the source's new id; a given one becomes the source's.
void ApplyIdRule(SourceDesc& request, vcapture::ICaptureSource& source);

// Gives the layer this size, centred on the canvas (integer halves, toward zero).
void CentreOnCanvas(const vcapture::CMMFCanvas& canvas, vcapture::CMMFLayer& layer, SizeI size);

// Fits the size into the context's canvas and centres the layer there; without a canvas the
// layer stays as it is.
void FitAndCentre(vcapture::ICaptureContext& context, vcapture::CMMFLayer& layer, SizeI size);

// The record's own layer geometry when it names a width and a height, else the size fitted into
// the canvas and centred.
void PlaceByRecordOrFit(const SourceDesc& request, vcapture::ICaptureContext* canvasContext,
                        vcapture::CMMFLayer& layer, SizeI fitSize);

}  // namespace kestrava
