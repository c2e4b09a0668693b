/*
 * Copies a layer's state into a SourceDesc and turns the record's corners back into the layer's
 * order. SwapCornerOrder serves both directions, so it has to be its own inverse: otherwise a read
 * followed by a write would move the radii to other corners.
 */
#include "app/commands/layer_record.h"

#include "video/compositor/layer.h"

namespace kestrava {

void FillFromLayer(SourceDesc& record, vcapture::CMMFLayer& layer) {
    record.visible = layer.isVisible();
    FillGeometryFromLayer(record, layer);
}

// Leaves record.visible alone, for callers that want the geometry refreshed and nothing else.
void FillGeometryFromLayer(SourceDesc& record, vcapture::CMMFLayer& layer) {
    const vcapture::LayerPoint position = layer.getPosition();
    const vcapture::LayerSize size = layer.getSize();
    record.x = position.x;
    record.y = position.y;
    record.width = size.width;
    record.height = size.height;
    const vcapture::LayerCorners corners = layer.getCornerRadii();
    record.corners = SwapCornerOrder({static_cast<uint32_t>(corners[0]), static_cast<uint32_t>(corners[1]),
                                      static_cast<uint32_t>(corners[2]), static_cast<uint32_t>(corners[3])});
}

vcapture::LayerCorners LayerCornersOf(const SourceDesc& record) {
    const CornerRadii corners = SwapCornerOrder(record.corners);
    return {static_cast<int32_t>(corners[0]), static_cast<int32_t>(corners[1]), static_cast<int32_t>(corners[2]),
            static_cast<int32_t>(corners[3])};
}

}  // namespace kestrava
