#include "video/compositor/render_device.h"

#include "app/auto_lock.h"
#include "platform/sys/result_code.h"
#include "video/compositor/canvas.h"

namespace vcapture {

int32_t SetUpRenderDevice(CMMFCanvas* canvas) {
    if (!canvas) return int32_t(platform::sys::kResultFail);
    CAutoLock lock(CanvasLock());
    if (canvas->deviceReady_) return 0;
    canvas->deviceReady_ = true;
    canvas->makePictures();
    return canvas->target() ? 0 : int32_t(platform::sys::kResultFail);
}

}  // namespace vcapture
