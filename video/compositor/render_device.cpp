/*
 * Sets up a canvas once, under the canvas lock: the context comes first because the effect objects
 * are created from it, and its presence marks the canvas as done.
 */
#include "video/compositor/render_device.h"

#include "base/auto_lock.h"
#include "platform/sys/result_code.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

int32_t SetUpRenderDevice(CMMFCanvas* canvas) {
    if (!canvas) return int32_t(platform::sys::kResultFail);
    CAutoLock lock(CanvasLock());
    if (canvas->deviceContext_) return 0;
    canvas->deviceContext_ = std::make_unique<platform::gfx::DeviceContext>();
    canvas->makePictures();
    // Effects of other kinds are passed over, and one that already has its object keeps it.
    for (IVideoEffect* effect : capture::CollectionRange(*canvas->effects_))
        if (auto* d2d = dynamic_cast<CD2DEffect*>(effect); d2d && !d2d->getEffectObject())
            d2d->createEffectObject(canvas->deviceContext_.get());
    return canvas->target() ? 0 : int32_t(platform::sys::kResultFail);
}

}  // namespace vcapture
