#include "platform/gfx/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gif_lib.h>

namespace platform::gfx {
namespace {

// Walks the file's blocks without decoding them. giflib decodes every frame in full when it
// loads a file, into a buffer of the size the frame declares, whatever data follows: a frame
// larger than any surface is refused here, before a few bytes can make it fill gigabytes.
bool FramesFitSurfaces(std::span<const uint8_t> bytes) {
    constexpr size_t kHeaderAndScreen = 13;
    constexpr uint8_t kExtension = 0x21;
    constexpr uint8_t kImage = 0x2C;
    if (bytes.size() < kHeaderAndScreen) return true;  // giflib refuses it
    const auto colorTableBytes = [](uint8_t flags) { return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0; };
    size_t at = kHeaderAndScreen + colorTableBytes(bytes[10]);
    const auto skipSubBlocks = [&] {
        while (at < bytes.size()) {
            const uint8_t length = bytes[at++];
            if (length == 0) return;
            at += length;
        }
    };
    while (at < bytes.size()) {
        const uint8_t introducer = bytes[at++];
        if (introducer == kExtension) {
            ++at;  // the label
            // giflib reads past an empty first data block and takes the blocks after it as the
            // extension's: walk them the same way.
            if (at < bytes.size() && bytes[at] == 0) ++at;
            skipSubBlocks();
        } else if (introducer == kImage) {
            constexpr size_t kDescriptor = 9;
            if (at + kDescriptor > bytes.size()) return true;
            const int width = bytes[at + 4] | bytes[at + 5] << 8;
            const int height = bytes[at + 6] | bytes[at + 7] << 8;
            if (!Surface::WithinLimits(width, height)) return false;
            at += kDescriptor + colorTableBytes(bytes[at + 8]) + 1;  // + the LZW code size
            skipSubBlocks();
        } else {
            return true;  // the trailer, or what giflib judges
        }
    }
    return true;
}

}  // namespace

int ReadGifBytes(GifFileType* gif, unsigned char* buffer, int length) {
    auto* self = static_cast<GifDecoder*>(gif->UserData);
    const size_t left = self->bytes_.size() - self->readPos_;
    const size_t n = std::min(left, size_t(std::max(length, 0)));
    // An empty file has no buffer at all: copy nothing rather than from a null pointer.
    if (n == 0) return 0;
    std::memcpy(buffer, self->bytes_.data() + self->readPos_, n);
    self->readPos_ += n;
    return int(n);
}

GifDecoder::~GifDecoder() { Close(); }

void GifDecoder::Close() {
    if (gif_ != nullptr) {
        int error = 0;
        DGifCloseFile(gif_, &error);
        gif_ = nullptr;
    }
    canvas_ = {};
}

bool GifDecoder::Open(const std::string& path) {
    Close();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return OpenMemory(bytes);
}

bool GifDecoder::OpenMemory(std::span<const uint8_t> bytes) {
    Close();
    if (!FramesFitSurfaces(bytes)) return false;
    bytes_.assign(bytes.begin(), bytes.end());
    readPos_ = 0;
    int error = 0;
    return Load(DGifOpen(this, ReadGifBytes, &error));
}

bool GifDecoder::Load(GifFileType* gif) {
    if (gif == nullptr) return false;
    gif_ = gif;
    if (DGifSlurp(gif_) != GIF_OK || gif_->ImageCount < 1) {
        Close();
        return false;
    }
    canvas_ = {gif_->SWidth, gif_->SHeight};
    if (canvas_.width <= 0 || canvas_.height <= 0) {
        // A zero logical screen: the frames' extent stands in for it.
        canvas_ = {};
        for (int i = 0; i < gif_->ImageCount; ++i) {
            const GifImageDesc& d = gif_->SavedImages[i].ImageDesc;
            canvas_.width = std::max(canvas_.width, d.Left + d.Width);
            canvas_.height = std::max(canvas_.height, d.Top + d.Height);
        }
    }
    if (canvas_.width <= 0 || canvas_.height <= 0 || !Surface::WithinLimits(canvas_.width, canvas_.height)) {
        Close();
        return false;
    }
    return true;
}

int GifDecoder::FrameCount() const { return gif_ == nullptr ? 0 : gif_->ImageCount; }

bool GifDecoder::DecodeFrame(int index, AnimationFrame& out) {
    if (gif_ == nullptr || index < 0 || index >= gif_->ImageCount) return false;
    const SavedImage& image = gif_->SavedImages[index];
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif_->SColorMap;
    if (map == nullptr || image.RasterBits == nullptr || desc.Width <= 0 || desc.Height <= 0 ||
        !Surface::WithinLimits(desc.Width, desc.Height))
        return false;

    GraphicsControlBlock gcb{};
    int transparent = NO_TRANSPARENT_COLOR;
    out.delayMs = -1;
    out.disposal = Disposal::Unspecified;
    if (DGifSavedExtensionToGCB(gif_, index, &gcb) == GIF_OK) {
        out.delayMs = gcb.DelayTime * 10;
        // Methods 4 to 7 are undefined: like no method, the frame stays.
        if (gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3) out.disposal = static_cast<Disposal>(gcb.DisposalMode);
        transparent = gcb.TransparentColor;
    }
    // A frame with a transparent colour is cleared to transparency; others to the background
    // colour of the global table, when there is one.
    out.background = 0;
    const ColorMapObject* global = gif_->SColorMap;
    if (transparent == NO_TRANSPARENT_COLOR && global != nullptr && gif_->SBackGroundColor >= 0 &&
        gif_->SBackGroundColor < global->ColorCount) {
        const GifColorType& c = global->Colors[gif_->SBackGroundColor];
        out.background = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    out.left = desc.Left;
    out.top = desc.Top;
    out.pixels.Resize(desc.Width, desc.Height);
    for (int y = 0; y < desc.Height; ++y) {
        const GifByteType* src = image.RasterBits + size_t(y) * size_t(desc.Width);
        uint8_t* d = out.pixels.Row(y);
        for (int x = 0; x < desc.Width; ++x, d += 4) {
            const int k = src[x];
            if (k == transparent || k >= map->ColorCount) {
                std::memset(d, 0, 4);
                continue;
            }
            const GifColorType& c = map->Colors[k];
            d[0] = c.Blue;
            d[1] = c.Green;
            d[2] = c.Red;
            d[3] = 255;
        }
    }
    return true;
}

}  // namespace platform::gfx
