#pragma once
// Reads rectangles of the root window (what the screen shows), or of a window, from the X server. Through the
// MIT shared-memory extension the server writes the pixels straight into memory we share with
// it; where that is missing (a remote server) or refused, XGetImage carries them over the socket.
// One grabber per connection and thread.
#include <cstdint>

#include "platform/gfx/image.h"

struct _XImage;

namespace platform::x11 {

class Connection;

class ScreenGrabber {
public:
    // useSharedMemory false: always XGetImage (for tests of that path).
    explicit ScreenGrabber(Connection& connection, bool useSharedMemory = true);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Reads the rectangle of the root window. False when it reaches outside the screen, the
    // screen is not 24/32-bit true colour, or the server refused or went away; the last
    // picture is then undefined.
    bool Grab(const gfx::RectI& rect);
    // The same for a rectangle of another drawable of the screen's depth: a window, or the
    // pixmap the server keeps of a redirected window.
    bool GrabDrawable(unsigned long drawable, const gfx::RectI& rect);
    // The last picture read: B, G, R bytes and an undefined fourth byte per pixel.
    gfx::ConstImageView Pixels() const;
    bool UsesSharedMemory() const { return shmImage_ != nullptr; }

private:
    bool GrabShared(unsigned long drawable, const gfx::RectI& rect);
    bool GrabCopy(unsigned long drawable, const gfx::RectI& rect);
    bool EnsureSharedImage(int width, int height);
    void ReleaseSharedImage();

    Connection& connection_;
    bool shmAllowed_;
    _XImage* shmImage_ = nullptr;
    int shmId_ = -1;
    void* shmInfo_ = nullptr;  // the XShmSegmentInfo, kept out of this header
    _XImage* copyImage_ = nullptr;
    gfx::ConstImageView pixels_;
};

// Copies B, G, R of each pixel and makes it opaque (alpha 255), as the raster's premultiplied
// pictures need. The views must have the same size.
void CopyOpaque(gfx::ConstImageView from, gfx::ImageView to);

}  // namespace platform::x11
