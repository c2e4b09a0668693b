/*
 * Converts pictures between BGRA and packed BGR, NV12, I420 and YUY2, and flips or mirrors them in
 * place. Work is split by rows through ParallelRows, so each band computes its own row pointers
 * from the strides and shares no mutable state with the others. The BGR conversions wrap each band
 * in cv::Mat headers for OpenCV, while the YUV conversions use the fixed-point arithmetic below.
 * Null buffers and empty sizes return without writing.
 */
#include "platform/gfx/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/gfx/parallel.h"

namespace platform::gfx {

void ExpandBgrToBgra(const uint8_t* bgr, ptrdiff_t bgrStride, int width, int height, ImageView dst) {
    width = std::min(width, dst.width);
    height = std::min(height, dst.height);
    if (bgr == nullptr || dst.data == nullptr || width <= 0 || height <= 0) return;
    ParallelRows(height, [&](int y0, int y1) {
        const cv::Mat in(y1 - y0, width, CV_8UC3, const_cast<uint8_t*>(bgr + bgrStride * y0), size_t(bgrStride));
        // The header already has the size and type that cvtColor produces, so OpenCV writes into
        // the caller's rows instead of allocating a new picture. The stride is passed as size_t
        // and must therefore not be negative.
        cv::Mat out(y1 - y0, width, CV_8UC4, dst.Row(y0), size_t(dst.stride));
        cv::cvtColor(in, out, cv::COLOR_BGR2BGRA);
    }, RowsPerBand(width, kBandPixels));
}

void ReadBackBgr(ConstImageView src, uint8_t* bgr, ptrdiff_t bgrStride) {
    if (src.Empty() || bgr == nullptr) return;
    // Both ends point just past the last pixel of the last row, not past its padding, so the
    // overlap test compares only the span that is really used.
    const uint8_t* srcEnd = src.Row(src.height - 1) + size_t(src.width) * 4;
    const uint8_t* bgrEnd = bgr + bgrStride * (src.height - 1) + size_t(src.width) * 3;
    const bool overlap = bgr < srcEnd && src.data < bgrEnd;
    if (overlap && (bgr != src.data || bgrStride > src.stride)) return;
    // The in-place case cannot be split into bands. With 100 pixels per row and strides 400 and
    // 300, row 4 is written at byte 1200, where source row 3 begins, so row 3 has to be read
    // first.
    if (overlap) {
        // Writing never overtakes reading when the packed rows are no longer than the source
        // rows, so one forward pass converts in place.
        for (int y = 0; y < src.height; ++y) {
            const uint8_t* s = src.Row(y);
            uint8_t* d = bgr + bgrStride * y;
            for (int x = 0; x < src.width; ++x) {
                d[3 * x] = s[4 * x];
                d[3 * x + 1] = s[4 * x + 1];
                d[3 * x + 2] = s[4 * x + 2];
            }
        }
        return;
    }
    ParallelRows(src.height, [&](int y0, int y1) {
        const cv::Mat in(y1 - y0, src.width, CV_8UC4, const_cast<uint8_t*>(src.Row(y0)), size_t(src.stride));
        cv::Mat out(y1 - y0, src.width, CV_8UC3, bgr + bgrStride * y0, size_t(bgrStride));
        cv::cvtColor(in, out, cv::COLOR_BGRA2BGR);
    }, RowsPerBand(src.width, kBandPixels));
}

void FlipRows(uint8_t* data, ptrdiff_t stride, size_t rowBytes, int height) {
    if (data == nullptr || height < 2) return;
    // Each step swaps one pair of rows, so no two bands touch the same row. With height 5 the
    // pairs are 0 and 4, 1 and 3, and row 2 stays where it is.
    ParallelRows(height / 2, [&](int y0, int y1) {
        // One buffer per thread keeps its allocation between calls.
        thread_local std::vector<uint8_t> tmp;
        tmp.resize(rowBytes);
        for (int y = y0; y < y1; ++y) {
            uint8_t* a = data + stride * y;
            uint8_t* b = data + stride * (height - 1 - y);
            std::memcpy(tmp.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, tmp.data(), rowBytes);
        }
    }, RowsPerBand(int(rowBytes / 4), kBandPixels));
}

void Mirror(ImageView image) {
    if (image.Empty()) return;
    ParallelRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Whole 32-bit pixels are reversed, so the order of the channels inside a pixel is
            // kept.
            uint32_t* row = reinterpret_cast<uint32_t*>(image.Row(y));
            std::reverse(row, row + image.width);
        }
    }, RowsPerBand(image.width, kBandPixels));
}

namespace {

// BT.601 studio range in 16-bit fixed point: 1.164383 (Y), 1.596027 (Cr->R), 0.391762 (Cb->G),
// 0.812968 (Cr->G), 2.017232 (Cb->B).
constexpr int kY = 76309;
constexpr int kRV = 104597;
constexpr int kGU = 25675;
constexpr int kGV = 53279;
constexpr int kBU = 132201;

// Adding 32768, half of 1 << 16, rounds to nearest. Luma 235 with neutral chroma gives 76309 * 219
// = 16711671, which becomes 255; luma 255 would give 278 and is clamped.
inline uint8_t Clamp8(int v) { return uint8_t(std::clamp((v + 32768) >> 16, 0, 255)); }

// Used for the single last pixel of an odd width. The arithmetic has to stay equal to that of
// ChromaTerms, or the last column would differ in colour from the rest.
inline void StorePixel(uint8_t* d, int y, int u, int v) {
    const int c = kY * (y - 16);
    const int du = u - 128;
    const int dv = v - 128;
    d[0] = Clamp8(c + kBU * du);
    d[1] = Clamp8(c - kGU * du - kGV * dv);
    d[2] = Clamp8(c + kRV * dv);
    d[3] = 255;
}

// The chroma terms of one Cb Cr pair, shared by the two pixels of the pair.
struct ChromaTerms {
    int b, g, r;
    ChromaTerms(int u, int v) : b(kBU * (u - 128)), g(-kGU * (u - 128) - kGV * (v - 128)), r(kRV * (v - 128)) {}
    void Store(uint8_t* d, int y) const {
        const int c = kY * (y - 16);
        d[0] = Clamp8(c + b);
        d[1] = Clamp8(c + g);
        d[2] = Clamp8(c + r);
        d[3] = 255;
    }
};

// 4:2:0 with separate chroma planes addressed by a pixel step (1 for I420, 2 for NV12).
void Yuv420ToBgra(const uint8_t* yp, ptrdiff_t ys, const uint8_t* up, ptrdiff_t us, const uint8_t* vp, ptrdiff_t vs,
                  int step, int width, int height, ImageView dst) {
    width = std::min(width, dst.width);
    height = std::min(height, dst.height);
    if (yp == nullptr || up == nullptr || vp == nullptr || dst.data == nullptr || width <= 0 || height <= 0) return;
    ParallelRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* yr = yp + ys * y;
            // Two luma rows share one chroma row: rows 4 and 5 both read chroma row 2.
            const uint8_t* ur = up + us * (y / 2);
            const uint8_t* vr = vp + vs * (y / 2);
            uint8_t* d = dst.Row(y);
            int x = 0;
            for (; x + 1 < width; x += 2) {
                const ChromaTerms terms(ur[step * (x / 2)], vr[step * (x / 2)]);
                terms.Store(d + 4 * x, yr[x]);
                terms.Store(d + 4 * x + 4, yr[x + 1]);
            }
            // At width 5 this pixel reads chroma sample 2, so each chroma row must hold three
            // samples, the width halved and rounded up.
            if (x < width) StorePixel(d + 4 * x, yr[x], ur[step * (x / 2)], vr[step * (x / 2)]);
        }
    }, RowsPerBand(width, kBandPixels));
}

}  // namespace

void Nv12ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* uv, ptrdiff_t uvStride, int width, int height,
                ImageView dst) {
    // Cr follows Cb in the interleaved plane, hence the + 1 and the step of 2. A null plane is
    // passed on as null, because null + 1 would slip past the check in Yuv420ToBgra.
    Yuv420ToBgra(y, yStride, uv, uvStride, uv == nullptr ? nullptr : uv + 1, uvStride, 2, width, height, dst);
}

void I420ToBgra(const uint8_t* y, ptrdiff_t yStride, const uint8_t* u, ptrdiff_t uStride, const uint8_t* v,
                ptrdiff_t vStride, int width, int height, ImageView dst) {
    Yuv420ToBgra(y, yStride, u, uStride, v, vStride, 1, width, height, dst);
}

void Yuy2ToBgra(const uint8_t* yuy2, ptrdiff_t stride, int width, int height, ImageView dst) {
    width = std::min(width, dst.width);
    height = std::min(height, dst.height);
    if (yuy2 == nullptr || dst.data == nullptr || width <= 0 || height <= 0) return;
    ParallelRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = yuy2 + stride * y;
            uint8_t* d = dst.Row(y);
            int x = 0;
            for (; x + 1 < width; x += 2) {
                const uint8_t* pair = s + 2 * x;
                const ChromaTerms terms(pair[1], pair[3]);
                terms.Store(d + 4 * x, pair[0]);
                terms.Store(d + 4 * x + 4, pair[2]);
            }
            // An odd last pixel still needs its whole four-byte group: at width 5 it reads bytes
            // 8, 9 and 11, so the row must hold 12 bytes.
            if (x < width) StorePixel(d + 4 * x, s[2 * x], s[2 * x + 1], s[2 * x + 3]);
        }
    }, RowsPerBand(width, kBandPixels));
}

}  // namespace platform::gfx
