/*
 * Copies the server's current cursor picture into the caller's PointerImage, narrowing each pixel
 * to 32 bits. The failure returns all come before the first write, so a failed read leaves the
 * caller's earlier picture as it was.
 */
#include "platform/x11/pointer_image.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/x11/connection.h"

namespace platform::x11 {

bool ReadPointerImage(Connection& connection, PointerImage& image) {
    if (!connection.Valid() || connection.Lost()) return false;
    int event = 0, error = 0;
    if (!XFixesQueryExtension(connection.Get(), &event, &error)) return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(connection.Get());
    if (!cursor) return false;
    image.width = cursor->width;
    image.height = cursor->height;
    image.hotX = cursor->xhot;
    image.hotY = cursor->yhot;
    // A pointer at x 100 with its hot spot 4 pixels in puts the left edge at 96; at x 0 it is -4,
    // so drawing has to clip.
    image.x = cursor->x - cursor->xhot;
    image.y = cursor->y - cursor->yhot;
    image.serial = cursor->cursor_serial;
    // Xlib hands each 32-bit pixel in an unsigned long, 64 bits wide here.
    const size_t count = size_t(cursor->width) * cursor->height;
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) image.pixels[i] = uint32_t(cursor->pixels[i]);
    XFree(cursor);
    return true;
}

}  // namespace platform::x11
