/*
 * Decodes an image file into a bitmap of four bytes per pixel, optionally stretched to a requested
 * size, and hands its pixels out as one packed array. Loading empties the target before any check,
 * so a failed load leaves no earlier picture behind. Zero means success.
 */
#include "video/compositor/lut/loaded_image.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/gfx/draw.h"
#include "platform/gfx/image_file.h"
#include "platform/sys/result_code.h"

namespace vcapture {

namespace gfx = platform::gfx;

namespace {
constexpr uint32_t kInvalidArgument = 0x80070057u;
}

// Rows are copied one by one so the result has no padding: a 3x2 bitmap gives 24 bytes, with row 1
// at byte 12. An empty bitmap gives an empty vector.
std::vector<uint8_t> LoadedImage::CopyPixels() const {
    std::vector<uint8_t> pixels;
    if (bitmap.Empty()) return pixels;
    const size_t rowBytes = size_t(bitmap.Width()) * 4;
    pixels.resize(rowBytes * size_t(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(pixels.data() + rowBytes * size_t(y), bitmap.Row(y), rowBytes);
    return pixels;
}

void LoadedImage::Release() {
    bitmap.Release();
    width = height = 0;
}

uint32_t LoadImagePixels(LoadedImage& image, const std::string& path, bool resize, int32_t width, int32_t height) {
    image.Release();
    // Without resize, width and height are ignored.
    if (resize && (width <= 0 || height <= 0 || width > gfx::Surface::kMaxSide || height > gfx::Surface::kMaxSide))
        return kInvalidArgument;
    // The error_code overload reports failure without throwing; a directory also ends as ENOENT.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return platform::sys::ResultFromErrno(ENOENT);
    gfx::Surface decoded;
    if (!gfx::LoadImageFile(path, decoded)) return platform::sys::kResultFail;
    if (!resize) {
        image.bitmap = std::move(decoded);
    } else {
        image.bitmap.Resize(width, height);
        gfx::DrawOptions options;
        options.composite = gfx::Composite::Copy;
        // The whole picture fills the whole target, so proportions may change: 200x100 into
        // 100x100 halves only the width.
        gfx::DrawImage(image.bitmap.View(), gfx::RectF::FromSize(width, height), decoded.View(),
                       gfx::RectF::FromSize(decoded.Width(), decoded.Height()), options);
    }
    image.width = image.bitmap.Width();
    image.height = image.bitmap.Height();
    return 0;
}

}  // namespace vcapture
