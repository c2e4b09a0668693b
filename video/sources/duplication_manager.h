#pragma once
// One run of a monitor capture: a thread of its own (DuplicationThread) with its own X
// connection waits for the screen or the pointer to change, grabs the monitor's rectangle and
// copies it, with the pointer drawn in when asked, into the picture it shares with the layer.
// The layer draws whatever that picture holds at each canvas pass.
//
// The source makes one manager per start and calls StopThread before dropping it. The thread
// holds the manager by shared_ptr, so a thread that overruns the stop bound and is detached
// still finds everything it uses; it reaches the layer only through a link StopThread cuts.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/gfx/image.h"
#include "platform/sys/thread.h"
#include "platform/x11/pointer_image.h"
#include "video/compositor/shared_picture.h"
#include "video/sources/pointer_composition.h"

namespace platform::x11 {
class Connection;
class ChangeWatch;
class ScreenGrabber;
}  // namespace platform::x11

namespace vcapture {

class CMMFLayer;

class CDuplicationManager : public std::enable_shared_from_this<CDuplicationManager> {
public:
    // Captures `rectangle` of the root window (its left and top are the capture origin).
    CDuplicationManager(CMMFLayer* layer, const platform::gfx::RectI& rectangle);
    ~CDuplicationManager();

    // Checks on the caller's connection that the server offers what the capture needs.
    bool InitializeDX(platform::x11::Connection& connection);
    // Starts DuplicationThread; false when it cannot be started.
    bool StartThread();
    // Asks the thread to stop and waits up to timeoutMs; a thread still running then is logged
    // and detached. Afterwards the thread never touches the layer again.
    void StopThread(uint32_t timeoutMs);

    // Read by the thread on each frame.
    void setShowPointer(bool show) { showPointer_.store(show); }

private:
    enum class FrameResult { kNew, kTimeout, kStopped, kFailed };

    void DuplicationThread(const platform::sys::StopToken& stop);
    bool InitDupl();
    FrameResult GetFrame(const platform::sys::StopToken& stop, bool first);
    bool GetMouse();
    // Copies the grab into the shared picture (made, and handed to the layer, at the first
    // image) and draws the pointer over it when asked.
    bool CopyFrame();
    // True when the picture is still opaque afterwards.
    bool DrawPointer(platform::gfx::ImageView picture);
    bool ProcessMonoMask(platform::gfx::ImageView picture, bool monochrome);

    const platform::gfx::RectI rectangle_;
    std::atomic<bool> showPointer_{false};
    platform::sys::Thread thread_;

    std::mutex layerLock_;  // guards layer_
    CMMFLayer* layer_;

    // Used by the capture thread only.
    std::unique_ptr<platform::x11::Connection> connection_;
    std::unique_ptr<platform::x11::ChangeWatch> watch_;
    std::unique_ptr<platform::x11::ScreenGrabber> grabber_;
    std::shared_ptr<SharedPicture> picture_;
    platform::x11::PointerImage pointerImage_;
    PointerState pointer_;
    uint32_t lastGrabMs_ = 0;
};

}  // namespace vcapture
