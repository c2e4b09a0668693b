/*
 * Finds the reason a picture file cannot be used, going from the cheapest test to the dearest. The
 * file is read, its declared size is held against the Surface limits, and only then is it decoded.
 * The first test that fails supplies the sentence, so the order decides what the user is told.
 */
#include "app/commands/picture_file_check.h"

#include <filesystem>
#include <vector>

#include "platform/gfx/animation.h"
#include "platform/gfx/gif_animation.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/webp_decoder.h"
#include "video/sources/still_picture.h"

namespace kestrava {

namespace {

using platform::gfx::Surface;

constexpr const char* kUnreadable =
    "It is damaged, cut short or not a picture Kestrava reads (PNG, JPEG, BMP, TIFF, GIF or WebP).";

// A picture within the side limit can still have too many pixels, and then its exact size is
// given; past the side limit the message names that limit instead.
std::string TooLarge(int32_t width, int32_t height) {
    const std::string size = width > Surface::kMaxSide || height > Surface::kMaxSide
                                 ? "more than " + std::to_string(Surface::kMaxSide) + " pixels wide or high"
                                 : std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return "The picture is " + size + ": Kestrava shows pictures of up to " + std::to_string(Surface::kMaxSide) +
           " pixels a side and " + std::to_string(Surface::kMaxPixels / (1 << 20)) + " megapixels.";
}

bool Readable(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".gif") return platform::gfx::GifAnimation().Open(path);
    if (extension == ".webp") {
        platform::gfx::WebpDecoder webp;
        platform::gfx::AnimationFrame first;
        // Opening is not enough: the first frame must decode as well.
        return webp.Open(path) && webp.DecodeFrame(0, first);
    }
    Surface picture;
    return vcapture::LoadStillPicture(path, picture);
}

}  // namespace

std::optional<std::string> PictureFileProblem(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::gfx::ReadFileBytes(path, bytes)) return "The file cannot be opened.";
    if (bytes.empty()) return "The file is empty.";
    int32_t width = 0;
    int32_t height = 0;
    // Checked before decoding, so an oversized picture is not reported as damaged. A file whose
    // size cannot be found this way goes on to Readable.
    if (platform::gfx::DeclaredImageSize(bytes, width, height) && !Surface::WithinLimits(width, height))
        return TooLarge(width, height);
    if (!Readable(path)) return kUnreadable;
    return std::nullopt;
}

}  // namespace kestrava
