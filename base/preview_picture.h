#pragma once
// The record of CMD_SHOW_PREVIEW_PICTURE: a still picture for the window renderer bound to a
// window of the user interface. The pixels stay the caller's.
#include <cstdint>

struct PreviewPicture {
    uint64_t window = 0;  // the user interface's window handle; 0 names none
    uint32_t width = 0;
    uint32_t height = 0;
    // Premultiplied BGRA, rows of width x 4 bytes, top row first.
    const uint8_t* pixels = nullptr;
};
