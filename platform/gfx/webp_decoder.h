#pragma once
// Animated (and still) WebP through libwebp's animation decoder: whole-canvas frames,
// decoded in order; going back restarts the decoder.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/animation.h"

struct WebPAnimDecoder;

namespace platform::gfx {

class WebpDecoder final : public IAnimationDecoder {
public:
    WebpDecoder() = default;
    ~WebpDecoder() override;
    WebpDecoder(const WebpDecoder&) = delete;
    WebpDecoder& operator=(const WebpDecoder&) = delete;

    bool Open(const std::string& path);

    SizeI CanvasSize() const override { return canvas_; }
    int FrameCount() const override { return frameCount_; }
    bool DecodeFrame(int index, AnimationFrame& out) override;

private:
    void Close();

    std::vector<uint8_t> bytes_;
    WebPAnimDecoder* decoder_ = nullptr;
    SizeI canvas_;
    int frameCount_ = 0;
    int next_ = 0;        // index of the frame the decoder gives next
    int lastEndMs_ = 0;   // end time of the frame before next_
};

}  // namespace platform::gfx
