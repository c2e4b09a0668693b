#pragma once
// The window source's grabber: follows one window (or one monitor) on a thread of its own and
// keeps a picture shared with the layer up to date, as the monitor source does. A window is
// followed through its Composite pixmap, so it is captured even while covered; each change of
// its pixels arrives as a frame. After a size change the frame reporting it and the next frames
// of the new size are dropped (a countdown all grabbers share), then one picture of the new size
// is made and used from then on. While frames are skipped and the layer has no picture, the
// capture loop polls and each poll counts as a frame, so a window that stays still after its
// resize still shows its new size.
//
// The source calls InitCapture, StartCapture and Close on the UI thread. The thread holds the
// grabber by shared_ptr and reaches the layer only through a link Close cuts.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/gfx/image.h"
#include "platform/sys/thread.h"
#include "video/compositor/layer.h"
#include "video/compositor/shared_picture.h"

namespace vcapture {

// Frames still to drop after a size change, shared by every grabber of the process; -1: none.
std::atomic<int>& ResizeSkipCountdown();

// What a grabber does with a frame of the given content size: true when it is drawn. Updates
// the grabber's size and the shared countdown; `resized` is set when the size changed.
bool AcceptFrame(platform::gfx::SizeI content, platform::gfx::SizeI& size, bool& resized);

class CWindowGrabber : public std::enable_shared_from_this<CWindowGrabber> {
public:
    enum Mode { kModeWindow = 0, kModeMonitor = 1 };

    explicit CWindowGrabber(CMMFLayer* layer);
    ~CWindowGrabber();

    // Prepares capturing the window or monitor; the out size is what it captures (a minimised
    // window's normal size). False when the item cannot be captured.
    bool InitCapture(uint64_t handle, LayerSize* size, int mode);
    // True without doing anything while not initialised.
    bool StartCapture();
    // Ends the capture thread (bounded wait) and forgets the item.
    void Close();

    // The layer frames go to; Close forgets it.
    void setLayer(CMMFLayer* layer);
    bool isInitialised() const { return initialised_; }
    LayerSize getSize() const;
    // The picture the layer draws, once the first frame made it.
    std::shared_ptr<SharedPicture> getSharedPicture() const;

private:
    // The X objects of one capture thread, made by StartCapture and then the thread's alone.
    struct Run;

    bool Initialize(uint64_t handle, int mode, platform::gfx::SizeI size);
    void CaptureLoop(const platform::sys::StopToken& stop, Run& run);
    bool NextFrame(const platform::sys::StopToken& stop, Run& run, bool first, bool& stopLoop);
    void OnFrameArrived(Run& run);

    uint64_t handle_ = 0;
    int mode_ = kModeWindow;
    platform::gfx::RectI monitorRect_;
    bool initialised_ = false;
    platform::sys::Thread thread_;

    mutable std::mutex lock_;  // guards layer_, size_ and picture_
    CMMFLayer* layer_;
    platform::gfx::SizeI size_;
    std::shared_ptr<SharedPicture> picture_;
};

}  // namespace vcapture
