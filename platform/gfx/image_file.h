#pragma once
// Still pictures from files or memory (PNG, JPEG, BMP, TIFF, WebP) as premultiplied BGRA.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::gfx {

// False when the file cannot be read or decoded, or its picture exceeds Surface::WithinLimits; the
// surface is then left as it was.
bool LoadImageFile(const std::string& path, Surface& out);
bool DecodeImage(std::span<const uint8_t> bytes, Surface& out);
// The size a PNG, JPEG, WebP, GIF or BMP header declares, read without decoding a pixel (the decoders
// allocate that size before they find out the rest of the file is missing). False for other
// formats and for headers that name no size; a side over Surface::kMaxSide comes back as
// kMaxSide + 1.
bool DeclaredImageSize(std::span<const uint8_t> bytes, int32_t& width, int32_t& height);
// The whole file; false when it cannot be opened.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace platform::gfx
