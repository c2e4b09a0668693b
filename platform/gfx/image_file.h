#pragma once
// Still pictures from files or memory (PNG, JPEG, BMP, TIFF, WebP) as premultiplied BGRA.
#include <cstdint>
#include <span>
#include <string>

#include "platform/gfx/image.h"

namespace platform::gfx {

// False when the file cannot be read or decoded, or its picture exceeds Surface::WithinLimits; the
// surface is then left as it was.
bool LoadImageFile(const std::string& path, Surface& out);
bool DecodeImage(std::span<const uint8_t> bytes, Surface& out);

}  // namespace platform::gfx
