#pragma once
// The render device is the CPU raster; setting it up for a canvas makes the canvas's drawing
// context, its composition pictures at the canvas size and the effect objects of its
// post-effects. A canvas that is not set up is not composed.
#include <cstdint>

namespace vcapture {

class CMMFCanvas;

// 0 on success, else a failure code; a canvas already set up is left as it is.
int32_t SetUpRenderDevice(CMMFCanvas* canvas);

}  // namespace vcapture
