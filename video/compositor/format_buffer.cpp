/*
 * Writes a top-down BGR or BGRA frame into a bottom-up buffer of three bytes per pixel. CopyInto
 * serves a frame of the buffer's own size. For another size, the rectangle from LetterboxRect can
 * be handed to ScaleInto, which gets its lookup tables from PrepareTables and then only follows
 * them. The bars around the rectangle are not painted here, so they keep whatever the buffer held.
 */
#include "video/compositor/format_buffer.h"

#include <algorithm>
#include <cstring>

namespace vcapture {

FormatBuffer::FormatBuffer(int32_t width, int32_t height)
    : width(width),
      height(height),
      // Left uninitialised: pages of formats nobody opens are never touched.
      pixels(new uint8_t[size_t(width) * size_t(height) * 3]),
      usedSize(width * height * 3) {}

namespace {

// Stride and pixel address do not count: the tables hold offsets inside a row and row numbers, and
// neither depends on them.
bool SameSizes(const FrameImage& a, const FrameImage& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels;
}

// Source pixel of target pixel i out of `target`, sampling at pixel centres.
int32_t NearestSource(int64_t i, int64_t target, int64_t source) {
    // Scaling 2 pixels up to 4 picks 0, 0, 1, 1; scaling 4 down to 2 picks 1 and 3.
    return int32_t(std::min<int64_t>(source - 1, (2 * i + 1) * source / (2 * target)));
}

void PrepareTables(const FrameImage& frame, const FrameRect& rect, FormatBuffer& buffer) {
    // A rectangle that only moves keeps the tables, since ScaleInto adds x and y itself.
    if (SameSizes(buffer.scaledFrom, frame) && buffer.scaledTo.width == rect.width &&
        buffer.scaledTo.height == rect.height)
        return;
    // resize() keeps the capacity, so the tables only grow.
    buffer.columnOffsets.resize(size_t(rect.width));
    for (int32_t x = 0; x < rect.width; ++x)
        buffer.columnOffsets[size_t(x)] = NearestSource(x, rect.width, frame.width) * frame.channels;
    buffer.sourceRows.resize(size_t(rect.height));
    for (int32_t y = 0; y < rect.height; ++y) buffer.sourceRows[size_t(y)] = NearestSource(y, rect.height, frame.height);
    buffer.scaledFrom = frame;
    buffer.scaledTo = rect;
}

}  // namespace

void ScaleInto(const FrameImage& frame, const FrameRect& rect, FormatBuffer& buffer) {
    if (rect.width <= 0 || rect.height <= 0) return;
    PrepareTables(frame, rect, buffer);
    const size_t targetStride = size_t(buffer.width) * 3;
    const size_t rowBytes = size_t(rect.width) * 3;
    uint8_t* previous = nullptr;
    for (int32_t y = 0; y < rect.height; ++y) {
        // In a buffer 1080 high with rect.y at 60, the rectangle's row 0 lands in buffer row 1019
        // and its row 1 in 1018.
        uint8_t* target = buffer.pixels.get() + size_t(buffer.height - 1 - rect.y - y) * targetStride + size_t(rect.x) * 3;
        // Upscaled rows repeat: copy the row just made.
        if (previous && buffer.sourceRows[size_t(y)] == buffer.sourceRows[size_t(y) - 1]) {
            std::memcpy(target, previous, rowBytes);
        } else {
            const uint8_t* source = frame.pixels + size_t(buffer.sourceRows[size_t(y)]) * size_t(frame.stride);
            const int32_t* offsets = buffer.columnOffsets.data();
            uint8_t* out = target;
            for (int32_t x = 0; x < rect.width; ++x, out += 3) {
                // The offsets already include the channel count, so one loop serves 3 and 4 bytes
                // per pixel.
                const uint8_t* pixel = source + offsets[x];
                out[0] = pixel[0];
                out[1] = pixel[1];
                out[2] = pixel[2];
            }
        }
        previous = target;
    }
}

void CopyInto(const FrameImage& frame, FormatBuffer& buffer) {
    const size_t rowBytes = size_t(buffer.width) * 3;
    // The loops follow the buffer's sizes, so a smaller frame would be read past its end.
    for (int32_t y = 0; y < buffer.height; ++y) {
        const uint8_t* source = frame.pixels + size_t(y) * size_t(frame.stride);
        uint8_t* target = buffer.pixels.get() + size_t(buffer.height - 1 - y) * rowBytes;
        if (frame.channels == 3) {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        for (int32_t x = 0; x < buffer.width; ++x, source += frame.channels, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
}

// All four sizes must be positive, as three of them are divisors.
FrameRect LetterboxRect(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height) {
    const float frameAspect = float(frameWidth) / float(frameHeight);
    const float aspect = float(width) / float(height);
    if (frameAspect > aspect) {
        // A 1600 x 800 frame in 800 x 601 gives scaled 400, y 100 and a height of 401.
        const int32_t scaled = int32_t(double(width) / frameWidth * frameHeight);
        const int32_t y = std::max(0, (height - scaled) / 2);
        return {0, y, width, height - 2 * y};
    }
    const int32_t scaled = int32_t(double(height) / frameHeight * frameWidth);
    const int32_t x = std::max(0, (width - scaled) / 2);
    return {x, 0, width - 2 * x, height};
}

}  // namespace vcapture
