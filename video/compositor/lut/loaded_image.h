#pragma once
// A picture file decoded into premultiplied BGRA, at its own size or stretched to a given one:
// the loader behind the PNG LUT images and the LUT previews.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace vcapture {

struct LoadedImage {
    int32_t width = 0;
    int32_t height = 0;
    platform::gfx::Surface bitmap;

    // width x height x 4 bytes, rows packed; empty when nothing is loaded.
    std::vector<uint8_t> CopyPixels() const;
    void Release();
};

// Decodes the file (any format the image decoder reads) and, with resize set, stretches it to
// width x height (linear interpolation). Returns 0, 0x80070002 for a missing file,
// 0x80070057 for a size out of range, or 0x80004005 for a file that cannot be decoded; the
// record is released first, so it is empty after a failure.
uint32_t LoadImagePixels(LoadedImage& image, const std::string& path, bool resize, int32_t width, int32_t height);

}  // namespace vcapture
