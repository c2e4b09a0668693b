#pragma once
// Turns one picture of a page's frame (base64 of a JPEG) into the view's BGRA pixels: top row first,
// row stride width x 4, alpha 255. A picture of another size than the view is scaled to it;
// one that cannot be decoded, or is far larger than the view, is refused (its memory is never
// taken). One decoder per thread.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/jpeg_decoder.h"

namespace platform::web {

class FrameDecoder {
public:
    // False when the picture is refused (`out` may then hold part of it). `width` and `height`
    // are the view's; `out` becomes width x height x 4 bytes, reusing its memory.
    bool Decode(std::string_view base64, int width, int height, std::vector<uint8_t>& out);

    // A picture may hold at most this many times the view's pixels.
    static constexpr int64_t kMaxPixelsPerViewPixel = 4;

private:
    gfx::JpegDecoder jpeg_;
    std::vector<uint8_t> picture_;  // a picture of another size, before scaling
};

}  // namespace platform::web
