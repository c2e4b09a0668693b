#pragma once
// GIF frames through giflib: each frame's own rectangle with its delay and disposal method.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/animation.h"

struct GifFileType;

namespace platform::gfx {

class GifDecoder final : public IAnimationDecoder {
public:
    GifDecoder() = default;
    ~GifDecoder() override;
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // False when the data is not a readable GIF with at least one frame.
    bool Open(const std::string& path);
    bool OpenMemory(std::span<const uint8_t> bytes);

    SizeI CanvasSize() const override { return canvas_; }
    int FrameCount() const override;
    bool DecodeFrame(int index, AnimationFrame& out) override;

private:
    bool Load(GifFileType* gif);
    void Close();

    GifFileType* gif_ = nullptr;
    SizeI canvas_;
    std::vector<uint8_t> bytes_;  // the file held for memory reads
    size_t readPos_ = 0;
    friend int ReadGifBytes(GifFileType*, unsigned char*, int);
};

}  // namespace platform::gfx
