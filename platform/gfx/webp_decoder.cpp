/*
 * Reads a whole WebP file into memory and hands out its frames as full canvases with their delays.
 * Open checks the file and makes the libwebp decoder; DecodeFrame then steps it forward to the
 * wanted index. The decoder reads from bytes_ as long as it lives, so the buffer must not change
 * before Close has deleted it.
 */
#include "platform/gfx/webp_decoder.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <webp/decode.h>
#include <webp/demux.h>

namespace platform::gfx {
namespace {
constexpr std::streamoff kMaxFileBytes = 512LL << 20;
}

WebpDecoder::~WebpDecoder() { Close(); }

void WebpDecoder::Close() {
    if (decoder_ != nullptr) WebPAnimDecoderDelete(decoder_);
    decoder_ = nullptr;
    canvas_ = {};
    frameCount_ = 0;
    next_ = 0;
    lastEndMs_ = 0;
}

bool WebpDecoder::Open(const std::string& path) {
    // Must come before bytes_ is resized, as an earlier decoder still points into it. It also
    // leaves the object without frames if a check below fails.
    Close();
    // Opened at the end, so that tellg gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFileBytes) return false;
    bytes_.resize(size_t(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes_.data()), size)) return false;

    // The decoder allocates its whole canvas when it is made: the canvas size from the file's
    // header is checked first, so a few bytes cannot ask for gigabytes.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes_.data(), bytes_.size(), &features) != VP8_STATUS_OK || features.width < 1 ||
        features.height < 1 || !Surface::WithinLimits(features.width, features.height))
        return false;

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_bgrA;  // premultiplied BGRA
    options.use_threads = 0;
    const WebPData data{bytes_.data(), bytes_.size()};
    decoder_ = WebPAnimDecoderNew(&data, &options);
    if (decoder_ == nullptr) return false;
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder_, &info) || info.frame_count < 1 || info.canvas_width < 1 ||
        info.canvas_height < 1 || !Surface::WithinLimits(info.canvas_width, info.canvas_height)) {
        Close();
        return false;
    }
    canvas_ = {int(info.canvas_width), int(info.canvas_height)};
    frameCount_ = int(info.frame_count);
    return true;
}

// Going back, or asking for the same frame twice, decodes again from frame 0. On failure it
// returns false before out is touched.
bool WebpDecoder::DecodeFrame(int index, AnimationFrame& out) {
    if (decoder_ == nullptr || index < 0 || index >= frameCount_) return false;
    if (index < next_) {
        WebPAnimDecoderReset(decoder_);
        next_ = 0;
        lastEndMs_ = 0;
    }
    // Skipped frames are decoded too, since a frame may build on the canvas before it.
    while (next_ <= index) {
        uint8_t* pixels = nullptr;
        int endMs = 0;
        if (!WebPAnimDecoderGetNext(decoder_, &pixels, &endMs) || pixels == nullptr) return false;
        const int startMs = lastEndMs_;
        lastEndMs_ = endMs;
        // next_ advances even for skipped frames, so it stays in step with the decoder.
        if (next_++ != index) continue;
        out.pixels.Resize(canvas_.width, canvas_.height);
        const size_t row = size_t(canvas_.width) * 4;
        // The pixels belong to the decoder and last only until its next call, so they are copied,
        // by rows because out may have another stride.
        for (int y = 0; y < canvas_.height; ++y) std::memcpy(out.pixels.Row(y), pixels + row * size_t(y), row);
        out.left = 0;
        out.top = 0;
        // libwebp reports end times: ends of 100 and 250 make the second delay 150.
        out.delayMs = endMs - startMs;
        out.disposal = Disposal::Unspecified;
    }
    return true;
}

}  // namespace platform::gfx
