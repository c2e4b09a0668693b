#pragma once
// A layer's place, visibility and corners as a SourceDesc holds them (corners in its own order).
#include "base/source_desc.h"

namespace vcapture {
class CMMFLayer;
}

namespace kestrava {

void FillFromLayer(SourceDesc& record, vcapture::CMMFLayer& layer);

}  // namespace kestrava
