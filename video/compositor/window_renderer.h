#pragma once
// The renderer that shows a scene's composed canvas in a window of the user interface (scene
// and source previews). Binding a window sets up the render device for the canvas; the canvas
// thread then presents every composed frame into the window's preview sink, scaled to the
// window's height and centred. Presenting never waits for the user interface.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/gfx/image.h"
#include "platform/ui/preview_sink.h"
#include "video/compositor/video_renderer.h"

namespace vcapture {

class CMMFCanvas;

class IWindowRenderer : public IVideoRenderer {
public:
    IWindowRenderer() : IVideoRenderer(kRendererNone) {}

    virtual void bindWindow(platform::ui::WindowHandle window) { window_ = window; }
    virtual platform::ui::WindowHandle getWindow() const { return window_; }
    // Shows a premultiplied BGRA picture (rows of 4 x width bytes, top row first) stretched over
    // the whole window; true when it was presented.
    virtual bool showPicture(int32_t width, int32_t height, const uint8_t* pixels) = 0;

protected:
    platform::ui::WindowHandle window_ = platform::ui::kNoWindow;
};

class CMMFWindowRenderer : public IWindowRenderer {
public:
    explicit CMMFWindowRenderer(CMMFCanvas* canvas) : canvas_(canvas) {}

    // The same object, or another window renderer of the same window and kind.
    bool isEqual(const IVideoRenderer& other) const override;
    // From another window renderer also the window.
    void assign(const IVideoRenderer& other) override;

    // Binds the window once (later calls do nothing): sets up the render device for the canvas
    // and takes the window's preview sink. Without a sink the renderer stays unbound (kind 0).
    void bindWindow(platform::ui::WindowHandle window) override;
    bool showPicture(int32_t width, int32_t height, const uint8_t* pixels) override;

    // Canvas thread: draws the picture scaled to the window's height, centred (the sides are cut
    // when the window is narrower than the picture), and presents it. 0, or a failure code when
    // no window is bound, the window is gone or the picture is empty. An unchanged picture (the
    // same pixels as the last one presented) is not drawn again while the window keeps its size.
    int32_t present(platform::gfx::ConstImageView picture, bool unchanged = false);

private:
    // Draws the picture into the frame at the window's size and presents it: the canvas's fitted
    // by height, a still one filling the window.
    int32_t presentInto(platform::gfx::ConstImageView picture, bool fromCanvas, bool unchanged);

    CMMFCanvas* canvas_;
    std::shared_ptr<platform::ui::IPreviewSink> sink_;
    // The picture handed to the sink, at the window's size; showPicture on the UI thread and
    // the canvas thread's present take turns on it.
    std::mutex frameLock_;
    platform::gfx::Surface frame_;
    // The sink shows the canvas's last picture (not one from showPicture, not a failed present).
    bool canvasShown_ = false;
};

}  // namespace vcapture
