#pragma once
// The virtual-camera output's per-format frame buffers and their nearest-neighbour scaler.
// A FormatBuffer holds one frame of one of the camera's sizes bottom-up, as the camera takes
// it: its first row is the picture's bottom row. CopyInto and ScaleInto turn the top-down frame
// over while they write, which spares a pass over the buffer. The scaler's tables are cached
// per buffer for the last pair of sizes and only ever grow, so a steady frame size costs no
// allocation after the first frame.
#include <cstdint>
#include <memory>
#include <vector>

namespace vcapture {

// A frame wrapped without copying: top row first, rows `stride` bytes apart, 3 (BGR) or 4
// (BGRA, alpha ignored) bytes per pixel.
struct FrameImage {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t channels;
};

struct FrameRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    bool operator==(const FrameRect&) const = default;
};

struct FormatBuffer {
    FormatBuffer(int32_t width, int32_t height);

    int32_t width;
    int32_t height;
    int32_t pixelType = 3;  // always packed 3-channel 8-bit
    std::unique_ptr<uint8_t[]> pixels;  // width x height x 3 bottom-up, allocated once
    int32_t usedSize;                   // width x height x 3

    // Nearest-neighbour tables for the sizes in `scaledFrom` -> `scaledTo`: per target column
    // the source pixel's byte offset in its row, per target row the source row.
    std::vector<int32_t> columnOffsets;
    std::vector<int32_t> sourceRows;
    FrameImage scaledFrom{nullptr, 0, 0, 0, 0};
    FrameRect scaledTo{0, 0, 0, 0};
};

// Nearest-neighbour scaling of the whole frame to the rectangle's size, written at the
// rectangle's place in the picture (rect.y counted from the picture's top); the rest of the
// buffer is left alone. An empty rectangle writes nothing. The rectangle must lie inside.
void ScaleInto(const FrameImage& frame, const FrameRect& rect, FormatBuffer& buffer);

// Copies a frame of exactly the buffer's size into it, dropping alpha.
void CopyInto(const FrameImage& frame, FormatBuffer& buffer);

// Where a frame goes inside a camera frame of another size, keeping its aspect: a wider frame
// spans the full width with bars above and below, a narrower or equally shaped one the full
// height with bars left and right. Aspects are compared in single precision, the scaled side
// is truncated in double precision, and the bars are equal (the odd pixel goes to the picture).
FrameRect LetterboxRect(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height);

}  // namespace vcapture
