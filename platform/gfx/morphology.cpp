/*
 * Erodes a picture in two passes, first along columns and then along rows, the second done as a
 * column pass on the transposed picture. Each column pass fills two planes with running minima
 * inside fixed blocks of rows, then takes an output row from at most two of their rows. The planes
 * are members, so one object serves one call at a time.
 */
#include "platform/gfx/morphology.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/directional_blur.h"
#include "platform/gfx/parallel.h"

namespace platform::gfx {
namespace {

void MinRow(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = std::min(a[i], b[i]);
}

}  // namespace

void Morphology::Erode(ConstImageView src, ImageView dst, int width, int height) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    width = std::max(1, width);
    height = std::max(1, height);
    // A height of 3 covers rows -1..1 and a height of 4 covers -1..2: even windows reach one row
    // further down.
    ErodeColumns(src, dst, -(height - 1) / 2, height / 2);
    if (width == 1) return;
    // Rows are eroded as the columns of the transposed picture, where the work vectorises.
    turned_.Resize(src.height, src.width);
    turnedEroded_.Resize(src.height, src.width);
    // dst already holds the vertical result, so the second pass starts from dst and not from src.
    Transpose(dst, turned_.View());
    ErodeColumns(turned_.View(), turnedEroded_.View(), -(width - 1) / 2, width / 2);
    Transpose(turnedEroded_.View(), dst);
}

// All of src is read into the planes before the first row of dst is written, which is what lets
// both be one picture.
void Morphology::ErodeColumns(ConstImageView src, ImageView dst, int lo, int hi) {
    const int rows = src.height;
    const size_t rowBytes = size_t(src.width) * 4;
    const int window = hi - lo + 1;
    if (window == 1) {
        if (src.data != dst.data)
            for (int y = 0; y < rows; ++y) std::memcpy(dst.Row(y), src.Row(y), rowBytes);
        return;
    }
    prefix_.Resize(src.width, rows);
    suffix_.Resize(src.width, rows);
    // Blocks of `window` rows: prefix = running minimum from the block's first row, suffix =
    // running minimum from the block's last row. A window then spans at most two blocks.
    const int blocks = (rows + window - 1) / window;
    // A running minimum passes from row to row within a block, so a block is never split between
    // bands.
    ParallelRows(blocks, [&](int firstBlock, int endBlock) {
        for (int blk = firstBlock; blk < endBlock; ++blk) {
            const int start = blk * window;
            const int end = std::min(rows, start + window);
            std::memcpy(prefix_.Row(start), src.Row(start), rowBytes);
            for (int y = start + 1; y < end; ++y) MinRow(prefix_.Row(y - 1), src.Row(y), prefix_.Row(y), rowBytes);
            std::memcpy(suffix_.Row(end - 1), src.Row(end - 1), rowBytes);
            for (int y = end - 2; y >= start; --y) MinRow(suffix_.Row(y + 1), src.Row(y), suffix_.Row(y), rowBytes);
        }
    }, 1);
    ParallelRows(rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int a = std::max(0, y + lo);
            const int b = std::min(rows - 1, y + hi);
            // With window 3, rows 4..6 cross a block border: suffix row 4 covers 4..5 and prefix
            // row 6 covers 6. Rows 3..5 are a whole block, so prefix row 5 is enough. A window
            // starting inside a block without leaving it was cut off by the picture's bottom; the
            // suffix then runs exactly to the last row.
            if (a / window != b / window)
                MinRow(suffix_.Row(a), prefix_.Row(b), dst.Row(y), rowBytes);
            else if (a % window == 0)
                std::memcpy(dst.Row(y), prefix_.Row(b), rowBytes);
            else
                std::memcpy(dst.Row(y), suffix_.Row(a), rowBytes);
        }
    }, 16);
}

}  // namespace platform::gfx
