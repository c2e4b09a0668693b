#pragma once
// The records of the tip-notification overlay's commands between the user interface and the
// core: where the overlay draws (35 reads it, 36 sets it) and which picture it shows (37).
#include <array>
#include <cstdint>
#include <string>

struct NotifierLayoutQuery {
    std::string text;  // not read by the core
    // The overlay's area, in canvas pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::array<int32_t, 4> cornerRadii{};  // not read by the core
    // Out only: the own size of the overlay's first picture item (left as it is without one).
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

struct NotifierImageRequest {
    std::string text;  // empty, not read by the core
    std::string path;  // the picture file
};
