#pragma once
// Pixel format conversions between the raster's BGRA surfaces and the packed and planar
// formats that sources deliver and outputs want.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/image.h"

namespace platform::gfx {

// Packed 24-bit BGR rows into BGRA with alpha 255. The view must be at least width x height.
void ExpandBgrToBgra(const uint8_t* bgr, ptrdiff_t bgrStride, int width, int height, ImageView dst);

// Drops alpha: BGRA rows to packed BGR. bgr may be the view's own first byte (a read-back in
// place) when bgrStride <= the view's stride; that case runs on one thread, in order. Any other
// overlap of the two buffers is refused and nothing is written.
void ReadBackBgr(ConstImageView src, uint8_t* bgr, ptrdiff_t bgrStride);

// Top-to-bottom flip of rows of rowBytes bytes, in place.
void FlipRows(uint8_t* data, ptrdiff_t stride, size_t rowBytes, int height);
inline void FlipVertical(ImageView image) { FlipRows(image.data, image.stride, size_t(image.width) * 4, image.height); }
// Left-to-right mirror of 32-bit pixels, in place.
void Mirror(ImageView image);

// ITU-R BT.601 studio range (Y 16..235, Cb/Cr 16..240) to BGRA with alpha 255. Odd widths and
// heights take the chroma of the last full pair.
void Nv12ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* uv, ptrdiff_t uvStride, int width, int height,
                ImageView dst);
void I420ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* u, ptrdiff_t uStride, const uint8_t* v,
                ptrdiff_t vStride, int width, int height, ImageView dst);
// Packed 4:2:2 Y0 Cb Y1 Cr.
void Yuy2ToBgra(const uint8_t* yuy2, ptrdiff_t stride, int width, int height, ImageView dst);

}  // namespace platform::gfx
