/*
 * Draws pictures into a frame of the window's size and hands that frame to the window's preview
 * sink. bindWindow has to come first, because it stores the sink that showPicture and present both
 * need. The two share presentInto, where frameLock_ covers the sink, the frame and the flag that
 * lets an unchanged canvas picture skip the drawing.
 */
#include "video/compositor/window_renderer.h"

#include <utility>

#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "platform/sys/result_code.h"
#include "video/compositor/render_device.h"

namespace vcapture {

namespace {
constexpr int32_t kFail = int32_t(platform::sys::kResultFail);
}

bool CMMFWindowRenderer::isEqual(const IVideoRenderer& other) const {
    if (this == &other) return true;
    const auto* window = dynamic_cast<const CMMFWindowRenderer*>(&other);
    return window && window->window_ == window_ && window->getKind() == getKind();
}

void CMMFWindowRenderer::assign(const IVideoRenderer& other) {
    if (this == &other) return;
    if (const auto* window = dynamic_cast<const CMMFWindowRenderer*>(&other)) window_ = window->window_;
    IVideoRenderer::assign(other);
}

void CMMFWindowRenderer::bindWindow(platform::ui::WindowHandle window) {
    if (window_ != platform::ui::kNoWindow) return;
    window_ = window;
    SetUpRenderDevice(canvas_);
    std::shared_ptr<platform::ui::IPreviewSink> sink = platform::ui::GetPreviewSink(window);
    if (!sink) {
        g_logfile.PrintA("CreateSwapChainForHwnd failed 0x%X", unsigned(kFail));
        return;
    }
    {
        // presentInto reads sink_ under the same lock, so a present on another thread finds either
        // no sink or the complete one.
        std::lock_guard<std::mutex> lock(frameLock_);
        sink_ = std::move(sink);
    }
    setKind(kRendererWindow);
}

bool CMMFWindowRenderer::showPicture(int32_t width, int32_t height, const uint8_t* pixels) {
    if (!pixels || width <= 0 || height <= 0) return false;
    return presentInto({pixels, width, height, ptrdiff_t(width) * 4}, false, false) == 0;
}

int32_t CMMFWindowRenderer::present(platform::gfx::ConstImageView picture, bool unchanged) {
    return presentInto(picture, true, unchanged);
}

int32_t CMMFWindowRenderer::presentInto(platform::gfx::ConstImageView picture, bool fromCanvas, bool unchanged) {
    std::lock_guard<std::mutex> lock(frameLock_);
    // Cleared up front so that a failure or a hidden window leaves it false, and the next
    // unchanged picture is drawn in full. Only the skip below and a canvas picture the sink
    // accepted set it again.
    const bool shown = std::exchange(canvasShown_, false);
    if (!sink_ || picture.width <= 0 || picture.height <= 0) return kFail;
    int width = 0;
    int height = 0;
    sink_->GetSize(width, height);
    if (width <= 0 || height <= 0 || width > platform::gfx::Surface::kMaxSide ||
        height > platform::gfx::Surface::kMaxSide)
        return kFail;  // the window is gone (or has no client area)
    if (!sink_->Showing()) return 0;  // nobody would see the picture
    if (unchanged && shown && frame_.Width() == width && frame_.Height() == height) {
        canvasShown_ = true;
        return 0;
    }
    if (frame_.Width() != width || frame_.Height() != height) frame_.Resize(width, height);

    platform::gfx::RectF rect = platform::gfx::RectF::FromSize(width, height);
    if (fromCanvas) {
        // A 1920x1080 picture in a 400x300 window is scaled by 0.278 to a width of 533.3, so left
        // is -66.7 and right 466.7: both sides are cut. In an 800x300 window left is 133.3, which
        // leaves a bar on each side.
        const float scale = float(height) / float(picture.height);
        const float scaledWidth = float(picture.width) * scale;
        rect.left = (float(width) - scaledWidth) / 2.0f;
        rect.right = rect.left + scaledWidth;
    }
    // Where the picture does not reach (a window wider than the picture's aspect) stays black.
    platform::gfx::Clear(frame_.View(), 0xFF000000);
    platform::gfx::DrawImage(frame_.View(), rect, picture,
                             platform::gfx::RectF::FromSize(picture.width, picture.height));
    if (!sink_->Present(frame_.Data(), width, height, int(frame_.Stride()))) return kFail;
    canvasShown_ = fromCanvas;
    return 0;
}

}  // namespace vcapture
