#include "platform/gfx/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace platform::gfx {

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
    bytes_.clear();
    int error = 0;
    return Load(DGifOpenFileName(path.c_str(), &error));
}

bool GifDecoder::OpenMemory(std::span<const uint8_t> bytes) {
    Close();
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
    if (canvas_.width <= 0 || canvas_.height <= 0 || canvas_.width > Surface::kMaxSide ||
        canvas_.height > Surface::kMaxSide) {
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
        desc.Width > Surface::kMaxSide || desc.Height > Surface::kMaxSide)
        return false;

    GraphicsControlBlock gcb{};
    int transparent = NO_TRANSPARENT_COLOR;
    out.delayMs = -1;
    out.disposal = Disposal::Unspecified;
    if (DGifSavedExtensionToGCB(gif_, index, &gcb) == GIF_OK) {
        out.delayMs = gcb.DelayTime * 10;
        out.disposal = static_cast<Disposal>(std::clamp(gcb.DisposalMode, 0, 3));
        transparent = gcb.TransparentColor;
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
