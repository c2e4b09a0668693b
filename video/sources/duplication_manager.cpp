/*
 * Turns changes on the X screen into a picture that a layer can draw. After InitializeDX and
 * StartThread, the loop in DuplicationThread runs GetFrame, then GetMouse if the pointer is
 * wanted, then CopyFrame, until a stop is asked for or a step fails. GetFrame leaves its grab in
 * grabber_, GetMouse leaves the pointer in pointer_, and CopyFrame merges the two under the shared
 * picture's lock. The layer itself is touched only when the first image is handed over, under
 * layerLock_, which StopThread also takes.
 */
#include "video/sources/duplication_manager.h"

#include <algorithm>
#include <cstring>

#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/sys/clock.h"
#include "platform/x11/change_watch.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/screen_grabber.h"
#include "video/compositor/layer.h"

namespace vcapture {
namespace {

// How long one wait for a change lasts; it bounds nothing but how often the loop looks up.
constexpr uint32_t kFrameWaitMs = 500;
// X reports every change at once, where a display delivers at most one frame per refresh: grabs
// follow each other no closer than a 60 Hz refresh would.
constexpr uint32_t kMinFrameIntervalMs = 16;

}  // namespace

CDuplicationManager::CDuplicationManager(CMMFLayer* layer, const platform::gfx::RectI& rectangle)
    : rectangle_(rectangle), layer_(layer) {}

CDuplicationManager::~CDuplicationManager() = default;

bool CDuplicationManager::InitializeDX(platform::x11::Connection& connection) {
    return platform::x11::ChangeWatch::Supported(connection) && !rectangle_.Empty();
}

bool CDuplicationManager::StartThread() {
    // The lambda owns a reference, so the object lives until the thread function is gone.
    // shared_from_this needs a manager already held by a shared_ptr; on any other it throws
    // std::bad_weak_ptr.
    std::shared_ptr<CDuplicationManager> self = shared_from_this();
    return thread_.Start("DuplicationThread",
                         [self](const platform::sys::StopToken& stop) { self->DuplicationThread(stop); });
}

void CDuplicationManager::StopThread(uint32_t timeoutMs) {
    ::StopThread(thread_, timeoutMs);
    // Taking the lock waits out a handover that CopyFrame may be making in a thread that overran
    // the timeout; a later first image finds null and ends the loop.
    std::lock_guard<std::mutex> guard(layerLock_);
    layer_ = nullptr;
}

void CDuplicationManager::DuplicationThread(const platform::sys::StopToken& stop) {
    // The thread's own connection, as Xlib wants one per thread; without a server it ends at once.
    connection_ = std::make_unique<platform::x11::Connection>();
    if (connection_->Valid()) {
        if (!InitDupl()) {
            g_logfile.PrintA("FAILED when InitDupl in CDuplicationManager.");
        } else {
            // The first pass grabs without waiting for a change, so a screen that stands still
            // gives a picture too.
            bool first = true;
            while (!stop.StopRequested()) {
                const FrameResult frame = GetFrame(stop, first);
                if (frame == FrameResult::kTimeout) continue;
                if (frame == FrameResult::kStopped) break;
                if (frame == FrameResult::kFailed) {
                    g_logfile.PrintA("FAILED when try get next frame in CDuplicationManager.");
                    break;
                }
                first = false;
                // The pointer is read after the grab and before the copy, so that CopyFrame draws
                // it at its latest place.
                if (showPointer_.load() && !GetMouse()) break;
                if (!CopyFrame()) break;
            }
        }
    }
    // The layer keeps its own reference to the picture, and with it the last image.
    picture_.reset();
    // The grabber and the watch were built on the connection, so both must go before it.
    grabber_.reset();
    watch_.reset();
    connection_.reset();
}

bool CDuplicationManager::InitDupl() {
    const platform::gfx::RectI screen = platform::x11::RootRectangle(*connection_);
    // The intersection equals the rectangle only when it lies wholly on the root window. With a
    // root of 1920x1080, a rectangle at x 1920 meets nothing and the run ends here, for instance
    // when a monitor went away after the start chose it.
    if (screen.Intersect(rectangle_) != rectangle_) return false;
    watch_ = std::make_unique<platform::x11::ChangeWatch>(*connection_, rectangle_);
    grabber_ = std::make_unique<platform::x11::ScreenGrabber>(*connection_);
    return watch_->Valid();
}

CDuplicationManager::FrameResult CDuplicationManager::GetFrame(const platform::sys::StopToken& stop, bool first) {
    using Change = platform::x11::ChangeWatch::Change;
    if (!first) {
        switch (watch_->Wait(stop.StopEvent(), kFrameWaitMs, showPointer_.load())) {
        case Change::kTimeout: return FrameResult::kTimeout;
        case Change::kStopped: return FrameResult::kStopped;
        // Either one ends the run: rectangle_ is fixed for the manager's life, so a changed screen
        // needs a new manager.
        case Change::kScreenChanged:
        case Change::kLost: return FrameResult::kFailed;
        case Change::kPicture:
        case Change::kPointer: break;
        }
        // Unsigned subtraction stays right when the tick count wraps: a last grab at 0xFFFFFFFA
        // and a count of 4 now give 10 ms, so the thread sleeps the 6 ms still missing from 16.
        const uint32_t since = platform::sys::GetTickCount() - lastGrabMs_;
        if (since < kMinFrameIntervalMs && stop.SleepFor(kMinFrameIntervalMs - since)) return FrameResult::kStopped;
    }
    // Stamped before the grab, so the time the grab takes counts towards the interval.
    lastGrabMs_ = platform::sys::GetTickCount();
    return grabber_->Grab(rectangle_) ? FrameResult::kNew : FrameResult::kFailed;
}

bool CDuplicationManager::GetMouse() {
    // ReadPointerImage writes into pointerImage_, so the old serial has to be saved first.
    const uint64_t lastSerial = pointerImage_.serial;
    const bool hadShape = !pointer_.shape.empty();
    if (!platform::x11::ReadPointerImage(*connection_, pointerImage_)) {
        pointer_.shape.clear();
        return false;
    }
    // From root coordinates to the picture's: with a rectangle starting at x 1920, a pointer at
    // 2000 lands at 80. The result may be negative or beyond the picture; ClipPointer deals with
    // that when drawing.
    pointer_.x = pointerImage_.x - rectangle_.x;
    pointer_.y = pointerImage_.y - rectangle_.y;
    pointer_.visible = true;
    pointer_.timestamp = platform::sys::GetTickCount();
    // The position above is renewed on each call, but the pixels are copied only for a new serial
    // or when no shape is held yet.
    if (hadShape && pointerImage_.serial == lastSerial) return true;
    // X gives colour pointers only: premultiplied 0xAARRGGBB, the picture's own byte order.
    const size_t bytes = pointerImage_.pixels.size() * 4;
    pointer_.shape.resize(bytes);
    std::memcpy(pointer_.shape.data(), pointerImage_.pixels.data(), bytes);
    pointer_.info = {kPointerColor, uint32_t(pointerImage_.width), uint32_t(pointerImage_.height),
                     uint32_t(pointerImage_.width) * 4, pointerImage_.hotX, pointerImage_.hotY};
    return true;
}

bool CDuplicationManager::CopyFrame() {
    const platform::gfx::ConstImageView grab = grabber_->Pixels();
    const bool first = !picture_;
    if (first) {
        try {
            // Sized once from the first grab; later grabs are of the same rectangle_, so the size
            // still fits.
            picture_ = std::make_shared<SharedPicture>();
            picture_->picture.Resize(grab.width, grab.height);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    {
        // The lock spans both the copy and the pointer drawing, so whoever reads the picture under
        // it never sees a grab that still lacks its pointer.
        std::lock_guard<std::mutex> guard(picture_->lock);
        const platform::gfx::ImageView picture = picture_->picture.View();
        platform::x11::CopyOpaque(grab, picture);
        // DrawPointer runs only when the pointer is shown; without it the picture is as opaque as
        // CopyOpaque left it.
        picture_->opaque = !showPointer_.load() || DrawPointer(picture);
        ++picture_->serial;
    }
    if (!first) return true;
    // Handed over once it holds the first image, so the layer never shows an empty picture.
    std::lock_guard<std::mutex> guard(layerLock_);
    // StopThread has cut the link; false makes the loop end.
    if (!layer_) return false;
    layer_->setNativeSize({grab.width, grab.height});
    layer_->setSharedPicture(picture_);
    return true;
}

bool CDuplicationManager::DrawPointer(platform::gfx::ImageView picture) {
    // No shape is held if the pointer was switched on after this frame had already skipped
    // GetMouse; a later frame draws it.
    if (pointer_.shape.empty()) return true;
    switch (pointer_.info.type) {
    case kPointerMonochrome:
    case kPointerMaskedColor:
        if (!ProcessMonoMask(picture, pointer_.info.type == kPointerMonochrome))
            g_logfile.PrintA("FAILED when ProcessMonoMask in CDuplicationManager.");
        break;
    case kPointerColor: {
        // Pixels outside the clip are still those CopyOpaque wrote, so only the clip needs testing
        // for opacity after blending.
        const PointerClip clip = ClipPointer(pointer_.x, pointer_.y, int(pointer_.info.width),
                                             int(pointer_.info.height), picture.width, picture.height);
        // Only a colour shape brings its own alpha along.
        if (!clip.Empty() && ComposeColor(picture, pointer_, clip)) return ClipOpaque(picture, clip);
        break;
    }
    default: break;
    }
    return true;
}

bool CDuplicationManager::ProcessMonoMask(platform::gfx::ImageView picture, bool monochrome) {
    // A monochrome shape stacks two masks in one bitmap, so its height counts double: a 32x64
    // shape covers 32x32 pixels.
    const int height = int(monochrome ? pointer_.info.height / 2 : pointer_.info.height);
    const PointerClip clip =
        ClipPointer(pointer_.x, pointer_.y, int(pointer_.info.width), height, picture.width, picture.height);
    // A pointer wholly outside the picture has nothing to draw; that is no failure.
    if (clip.Empty()) return true;
    return monochrome ? ComposeMonochrome(picture, pointer_, clip) : ComposeMaskedColor(picture, pointer_, clip);
}

}  // namespace vcapture
