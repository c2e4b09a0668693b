/*
 * Reads a rectangle of a drawable into one of two XImages and hands out a view of the pixels
 * without copying them. GrabDrawable tries the shared-memory image first and falls back to
 * XGetImage; the shared image is reused while the size stays the same, the other is replaced at
 * each use. The view points into the image filled last, so it must not be used after the next grab
 * or the grabber's end. The connection must outlive the grabber, whose destructor still sends
 * requests through it.
 */
#include "platform/x11/screen_grabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// The layout the copy below relies on: 32 bits per pixel, blue in the lowest byte.
bool IsBgrx(const XImage* image) {
    // Null is refused here as well, so a failed XShmCreateImage ends in the same branch as a wrong
    // layout.
    return image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
           image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
}

gfx::ConstImageView ViewOf(const XImage* image) {
    return {reinterpret_cast<const uint8_t*>(image->data), image->width, image->height, image->bytes_per_line};
}

}  // namespace

ScreenGrabber::ScreenGrabber(Connection& connection, bool useSharedMemory)
    : connection_(connection), shmAllowed_(useSharedMemory) {}

ScreenGrabber::~ScreenGrabber() {
    ReleaseSharedImage();
    if (copyImage_) XDestroyImage(copyImage_);
}

bool ScreenGrabber::Grab(const gfx::RectI& rect) {
    return connection_.Valid() && GrabDrawable(DefaultRootWindow(connection_.Get()), rect);
}

bool ScreenGrabber::GrabDrawable(unsigned long drawable, const gfx::RectI& rect) {
    // Emptied before anything else, so a failed grab leaves no view into an image that has been
    // freed.
    pixels_ = {};
    if (!connection_.Valid() || connection_.Lost() || rect.Empty()) return false;
    if (shmAllowed_ && GrabShared(drawable, rect)) return true;
    return GrabCopy(drawable, rect);
}

gfx::ConstImageView ScreenGrabber::Pixels() const { return pixels_; }

bool ScreenGrabber::GrabShared(unsigned long drawable, const gfx::RectI& rect) {
    if (!EnsureSharedImage(rect.width, rect.height)) return false;
    Display* display = connection_.Get();
    // The request takes its width and height from the image, which is why EnsureSharedImage has to
    // match the rectangle exactly.
    const Bool read = XShmGetImage(display, drawable, shmImage_, rect.x, rect.y, AllPlanes);
    // A rectangle outside the screen fails with BadMatch; the copy path would fail the same way.
    if (!read || connection_.Sync() != 0 || connection_.Lost()) return false;
    pixels_ = ViewOf(shmImage_);
    return true;
}

bool ScreenGrabber::GrabCopy(unsigned long drawable, const gfx::RectI& rect) {
    Display* display = connection_.Get();
    if (copyImage_) XDestroyImage(copyImage_);
    copyImage_ = XGetImage(display, drawable, rect.x, rect.y, unsigned(rect.width),
                           unsigned(rect.height), AllPlanes, ZPixmap);
    // Taken before the null check, so the error of a failed XGetImage is not left for the next
    // caller of Sync().
    const int error = connection_.Sync();
    if (!copyImage_ || error != 0 || !IsBgrx(copyImage_)) return false;
    pixels_ = ViewOf(copyImage_);
    return true;
}

// Builds the shared image in steps: image header, segment, local mapping, server attach. Each
// failure after the header goes through ReleaseSharedImage, which copes with a half-built state.
// Any change of size starts over with a new segment.
bool ScreenGrabber::EnsureSharedImage(int width, int height) {
    if (shmImage_ && shmImage_->width == width && shmImage_->height == height) return true;
    ReleaseSharedImage();
    Display* display = connection_.Get();
    if (!XShmQueryExtension(display)) {
        shmAllowed_ = false;
        return false;
    }
    // Zeroed, and 0 is a valid segment id, so ReleaseSharedImage also looks at shmaddr to tell
    // whether there is anything to detach.
    auto* info = new XShmSegmentInfo{};
    shmInfo_ = info;
    const int screen = DefaultScreen(display);
    shmImage_ = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                ZPixmap, nullptr, info, unsigned(width), unsigned(height));
    if (!IsBgrx(shmImage_)) {
        ReleaseSharedImage();
        return false;
    }
    // Sized by the row length Xlib chose, padding included: rows of 7680 bytes and a height of
    // 1080 take 8294400 bytes.
    shmId_ = shmget(IPC_PRIVATE, size_t(shmImage_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (shmId_ < 0) {
        ReleaseSharedImage();
        return false;
    }
    info->shmid = shmId_;
    info->shmaddr = shmImage_->data = static_cast<char*>(shmat(shmId_, nullptr, 0));
    info->readOnly = False;
    if (info->shmaddr == reinterpret_cast<char*>(-1)) {
        // shmat reports failure as -1, not null. Null makes ReleaseSharedImage skip both the
        // server detach and shmdt.
        info->shmaddr = shmImage_->data = nullptr;
        ReleaseSharedImage();
        return false;
    }
    const Bool attached = XShmAttach(display, info);
    const int error = connection_.Sync();
    // Marked for removal now that both sides are attached: the segment goes away with the last
    // detach, even when this process ends abruptly.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (!attached || error != 0) {
        // A server that cannot reach our memory (remote, or another IPC namespace) never will.
        shmAllowed_ = false;
        // Tells ReleaseSharedImage not to detach a segment the server never attached; our own
        // mapping is still undone.
        info->shmid = -1;
        ReleaseSharedImage();
        return false;
    }
    return true;
}

void ScreenGrabber::ReleaseSharedImage() {
    auto* info = static_cast<XShmSegmentInfo*>(shmInfo_);
    // The server lets go before the local mapping is undone. On a lost connection only the local
    // half is left to do.
    if (info && info->shmid >= 0 && info->shmaddr && connection_.Valid() && !connection_.Lost()) {
        XShmDetach(connection_.Get(), info);
        connection_.Sync();
    }
    if (info && info->shmaddr) shmdt(info->shmaddr);
    if (shmImage_) {
        shmImage_->data = nullptr;  // shared memory, not Xlib's to free
        XDestroyImage(shmImage_);
    }
    // Needed when shmat failed, as the segment was not yet marked for removal then.
    if (shmId_ >= 0) shmctl(shmId_, IPC_RMID, nullptr);
    delete info;
    shmInfo_ = nullptr;
    shmImage_ = nullptr;
    shmId_ = -1;
    pixels_ = {};
}

// Goes by the size of the target. On a little-endian machine the bytes 10 20 30 00 load as
// 0x00302010, become 0xFF302010 and are stored as 10 20 30 FF.
void CopyOpaque(gfx::ConstImageView from, gfx::ImageView to) {
    for (int y = 0; y < to.height; ++y) {
        const uint8_t* in = from.Row(y);
        uint8_t* out = to.Row(y);
        for (int x = 0; x < to.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 4 * x, 4);
            pixel |= 0xFF000000u;
            std::memcpy(out + 4 * x, &pixel, 4);
        }
    }
}

}  // namespace platform::x11
