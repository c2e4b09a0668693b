#pragma once
// A layer's place, visibility and corners as a SourceDesc holds them (corners in its own order).
#include "base/source_desc.h"
#include "video/compositor/layer.h"

namespace kestrava {

// Visibility, place, size and corners.
void FillFromLayer(SourceDesc& record, vcapture::CMMFLayer& layer);
// Place, size and corners only.
void FillGeometryFromLayer(SourceDesc& record, vcapture::CMMFLayer& layer);
// The record's corners in the layer's order.
vcapture::LayerCorners LayerCornersOf(const SourceDesc& record);

}  // namespace kestrava
