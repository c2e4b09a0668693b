#pragma once
// The mouse pointer as the X server draws it: its picture (XFixes) and where it is. X keeps the
// pointer out of screen grabs, so a capture that shows it draws it itself.
#include <cstdint>
#include <vector>

namespace platform::x11 {

class Connection;

struct PointerImage {
    int x = 0;  // root coordinates of the picture's top-left corner (position minus hot spot)
    int y = 0;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    uint64_t serial = 0;  // changes whenever the picture changes
    // width x height premultiplied pixels, 0xAARRGGBB (B, G, R, A in memory).
    std::vector<uint32_t> pixels;
};

// Reads the current pointer; false when XFixes is missing or the server refused. The picture's
// memory is reused from the last call when it fits.
bool ReadPointerImage(Connection& connection, PointerImage& image);

}  // namespace platform::x11
