/*
 * Draws one premultiplied BGRA picture into another with scaling, clipping, opacity and a mask,
 * and offers clear, copy and premultiply helpers. DrawImage rejects unusable input, works out the
 * visible pixels and picks the cheapest path that fits: DrawUnscaled for whole-pixel moves,
 * DrawScaled for whole-pixel scaling through OpenCV, DrawGeneral for the rest. DrawGeneral builds
 * filter taps per column and row first and then filters row by row, with LinearRow as its fast
 * bilinear case. Blending relies on no colour exceeding its alpha, so filtered results that could
 * break this are clamped.
 */
#include "platform/gfx/draw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <emmintrin.h>
#include <opencv2/imgproc.hpp>

#include "platform/gfx/parallel.h"
#include "platform/gfx/pixel_ops.h"

namespace platform::gfx {
namespace {

using detail::BlendRowOver;
using detail::Div255;
using detail::RowOpaque;

constexpr int kWeightBits = 11;  // same precision as OpenCV's fixed-point resize
// The weights of one axis add up to this value. Two axes and a full channel give 255 * 2048 * 2048
// = 1069547520, which fits a signed 32-bit sum.
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kMaxTaps = 4;

bool Integral(float v) { return std::floor(v) == v; }
bool Integral(const RectF& r) { return Integral(r.left) && Integral(r.top) && Integral(r.right) && Integral(r.bottom); }

// Exact only for rectangles that passed Integral; fractions would be cut off.
RectI ToRectI(const RectF& r) {
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// Filter taps of one destination row or column.
struct Taps {
    // When this is false the other fields may hold values of an earlier draw, since the vectors of
    // taps are reused. Test it before reading them.
    bool inside = false;  // the pixel centre maps into the source picture
    int count = 0;
    std::array<int, kMaxTaps> index{};
    std::array<int, kMaxTaps> weight{};
};

float CubicWeight(float x) {
    // Keys' kernel with a = -0.75, the choice of OpenCV's bicubic resize.
    constexpr float a = -0.75f;
    // The kernel is 1 at distance 0 and 0 at distance 1 and 2. Halfway between two pixels the
    // inner taps weigh 0.59375 and the outer ones -0.09375, which add up to 1.
    x = std::fabs(x);
    if (x <= 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
    if (x < 2) return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
    return 0;
}

// Taps for destination pixels [first, first + n) along one axis.
void MakeTaps(std::vector<Taps>& out, int first, int n, float dstStart, float dstLength, float srcStart,
              float srcLength, int srcSize, Interpolation interp) {
    out.resize(size_t(n));
    const float scale = srcLength / dstLength;
    // Taps are held to the pixels that the source rectangle touches, so filtering at its border
    // repeats the edge pixel and does not pull in neighbours from outside the rectangle.
    const int lo = std::max(0, int(std::floor(srcStart)));
    const int hi = std::min(srcSize, int(std::ceil(srcStart + srcLength))) - 1;
    for (int i = 0; i < n; ++i) {
        Taps& t = out[size_t(i)];
        // Pixel centres are mapped, not corners. Scaling 4 pixels to 8, destination pixel 3 gives
        // u = 3.5 * 0.5 = 1.75, so f is 1.25 and the linear taps are pixel 1 with weight 1536 and
        // pixel 2 with 512.
        const float u = srcStart + (float(first + i) + 0.5f - dstStart) * scale;
        t.inside = u >= 0.0f && u < float(srcSize) && lo <= hi;
        if (!t.inside) continue;
        auto clampIndex = [&](int k) { return std::clamp(k, lo, hi); };
        if (interp == Interpolation::Nearest) {
            t.count = 1;
            t.index[0] = clampIndex(int(std::floor(u)));
            t.weight[0] = kWeightOne;
            continue;
        }
        const float f = u - 0.5f;
        const int i0 = int(std::floor(f));
        const float frac = f - float(i0);
        if (interp == Interpolation::Linear) {
            t.count = 2;
            t.index[0] = clampIndex(i0);
            t.index[1] = clampIndex(i0 + 1);
            t.weight[0] = int(std::lround((1.0f - frac) * kWeightOne));
            // Taking the remainder keeps the sum exactly at kWeightOne, so a flat area keeps its
            // value.
            t.weight[1] = kWeightOne - t.weight[0];
            continue;
        }
        t.count = 4;
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
            t.index[size_t(k)] = clampIndex(i0 - 1 + k);
            t.weight[size_t(k)] = int(std::lround(CubicWeight(frac - float(k - 1)) * kWeightOne));
            sum += t.weight[size_t(k)];
        }
        // The rounding error of the four weights goes to the tap nearest to the sample point,
        // where it matters least; the sum is again exactly kWeightOne.
        t.weight[frac < 0.5f ? 1 : 2] += kWeightOne - sum;
    }
}

// Coverage 0..255 of opacity and mask value.
inline uint32_t Coverage(uint32_t opacity255, uint32_t mask) { return Div255(opacity255 * mask); }

// Writes one filtered premultiplied pixel at coverage cov (1..255).
inline void StorePixel(uint8_t* dp, uint32_t (&px)[4], uint32_t cov, bool copy) {
    // The colours are scaled together with alpha, which keeps the pixel premultiplied at partial
    // coverage.
    if (cov != 255)
        for (uint32_t& v : px) v = Div255(v * cov);
    if (copy) {
        for (int c = 0; c < 4; ++c) dp[c] = uint8_t(px[c]);
    } else {
        // Source over for premultiplied colour. The sum stays within 255 only if px[c] <= px[3]:
        // with a white destination it is px[c] + 255 - px[3].
        const uint32_t inv = 255 - px[3];
        for (int c = 0; c < 4; ++c) dp[c] = uint8_t(px[c] + Div255(dp[c] * inv));
    }
}

// The general path's sums, rounding and clamps for the bilinear case without a mask, four
// channels at a time. Exact: wy0 * h0 + wy1 * h1 (h < 2^19) is taken as 16 * (wy * (h >> 4))
// + wy * (h & 15), each in 16-bit multiplies.
void LinearRow(uint8_t* out, const uint8_t* s0, const uint8_t* s1, const Taps& ty, const Taps* xs, int n) {
    const __m128i zero = _mm_setzero_si128();
    // The two weights sit in the low and high half of each 32-bit lane, as _mm_madd_epi16
    // multiplies 16-bit pairs and adds the two products. Weights of at most 2048 fit the signed
    // halves.
    const __m128i wy = _mm_set1_epi32(ty.weight[0] | ty.weight[1] << 16);
    const __m128i lowBits = _mm_set1_epi32(15);
    constexpr int shift = 2 * kWeightBits;
    const __m128i half = _mm_set1_epi32(1 << (shift - 1));
    for (int i = 0; i < n; ++i) {
        const Taps& tx = xs[i];
        const __m128i wx = _mm_set1_epi32(tx.weight[0] | tx.weight[1] << 16);
        auto horizontal = [&](const uint8_t* row) {
            int32_t a, b;
            std::memcpy(&a, row + 4 * tx.index[0], 4);
            std::memcpy(&b, row + 4 * tx.index[1], 4);
            // Interleaving the two neighbours puts both values of a channel side by side, so one
            // multiply-add yields the horizontal sum of all four channels.
            const __m128i ab = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
            return _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), wx);
        };
        const __m128i h0 = horizontal(s0);
        const __m128i h1 = horizontal(s1);
        auto vertical = [&](__m128i v0, __m128i v1) {
            // The largest horizontal sum is 255 * 2048 = 522240, and a sixteenth of it is 32640,
            // so packing to signed 16 bits does not saturate.
            const __m128i packed = _mm_packs_epi32(v0, v1);
            return _mm_madd_epi16(_mm_unpacklo_epi16(packed, _mm_srli_si128(packed, 8)), wy);
        };
        const __m128i high = vertical(_mm_srai_epi32(h0, 4), _mm_srai_epi32(h1, 4));
        const __m128i low = vertical(_mm_and_si128(h0, lowBits), _mm_and_si128(h1, lowBits));
        const __m128i acc = _mm_add_epi32(_mm_slli_epi32(high, 4), low);
        __m128i px = _mm_srai_epi32(_mm_add_epi32(acc, half), shift);
        px = _mm_packs_epi32(px, px);
        // Copies alpha into all four lanes and takes the minimum, which holds every colour to its
        // alpha as the general path does.
        px = _mm_min_epi16(px, _mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)));
        const int32_t bgra = _mm_cvtsi128_si32(_mm_packus_epi16(px, px));
        std::memcpy(out + 4 * i, &bgra, 4);
    }
}

// First and end index of the taps that map into the source (they are contiguous).
std::pair<int, int> InsideSpan(const std::vector<Taps>& taps) {
    // The source position moves steadily along the axis, so outside taps can occur only at the two
    // ends. If none is inside, first equals end and the span is empty.
    int first = 0;
    int end = int(taps.size());
    while (first < end && !taps[size_t(first)].inside) ++first;
    while (end > first && !taps[size_t(end - 1)].inside) --end;
    return {first, end};
}

void DrawGeneral(ImageView dst, const RectI& vis, const RectF& dr, ConstImageView src, const RectF& sr,
                 const DrawOptions& o) {
    thread_local std::vector<Taps> xt;
    thread_local std::vector<Taps> yt;
    MakeTaps(xt, vis.x, vis.width, dr.left, dr.Width(), sr.left, sr.Width(), src.width, o.interpolation);
    MakeTaps(yt, vis.y, vis.height, dr.top, dr.Height(), sr.top, sr.Height(), src.height, o.interpolation);
    // The worker lambdas must use these references. A thread_local variable is not captured, so
    // naming xt or yt in a lambda would reach the vectors of the worker thread and not the ones
    // filled here.
    const std::vector<Taps>& xs = xt;
    const std::vector<Taps>& ys = yt;
    const uint32_t opacity255 = uint32_t(std::lround(std::clamp(o.opacity, 0.0f, 1.0f) * 255.0f));
    const bool copy = o.composite == Composite::Copy;
    const MaskView* mask = o.mask;
    // The mask is stretched over the whole destination rectangle, whatever part of it is visible,
    // so clipping does not shift it.
    const float mxScale = mask ? float(mask->width) / dr.Width() : 0;
    const float myScale = mask ? float(mask->height) / dr.Height() : 0;
    // Opacity that rounds to 0 is left to the general loop, because StorePixel expects a coverage
    // of at least 1.
    const bool linearRows = o.interpolation == Interpolation::Linear && !mask && opacity255 != 0;
    const std::pair<int, int> insideSpan = InsideSpan(xs);
    const int insideX = insideSpan.first;
    const int insideEnd = insideSpan.second;

    // Pixels mapping outside the source are cleared by a copy and left alone otherwise.
    auto drawLinearRow = [&](int yi, uint8_t* drow) {
        const Taps& ty = ys[size_t(yi)];
        const int n = insideEnd - insideX;
        if (!ty.inside || n <= 0) {
            if (copy) std::memset(drow, 0, size_t(vis.width) * 4);
            return;
        }
        // The columns left and right of the inside span have no source pixel, and LinearRow does
        // not touch them.
        if (copy) {
            std::memset(drow, 0, size_t(insideX) * 4);
            std::memset(drow + 4 * insideEnd, 0, size_t(vis.width - insideEnd) * 4);
        }
        uint8_t* d = drow + 4 * insideX;
        const Taps* taps = xs.data() + insideX;
        // With nothing to blend or scale, the filter can write straight into the destination row.
        if (copy && opacity255 == 255) {
            LinearRow(d, src.Row(ty.index[0]), src.Row(ty.index[1]), ty, taps, n);
            return;
        }
        // Declared inside the lambda, so each thread that runs a band has its own row buffer and
        // keeps it for later draws.
        thread_local std::vector<uint8_t> filtered;
        filtered.resize(size_t(n) * 4);
        LinearRow(filtered.data(), src.Row(ty.index[0]), src.Row(ty.index[1]), ty, taps, n);
        if (opacity255 == 255) {
            BlendRowOver(d, filtered.data(), n);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const uint8_t* f = filtered.data() + 4 * i;
            uint32_t px[4] = {f[0], f[1], f[2], f[3]};
            StorePixel(d + 4 * i, px, opacity255, copy);
        }
    };

    ParallelRows(vis.height, [&](int y0, int y1) {
        for (int yi = y0; yi < y1; ++yi) {
            const Taps& ty = ys[size_t(yi)];
            uint8_t* drow = dst.Row(vis.y + yi) + 4 * vis.x;
            if (linearRows) {
                drawLinearRow(yi, drow);
                continue;
            }
            const uint8_t* mrow = nullptr;
            if (mask) {
                // The nearest mask row is taken. A mask 2 high on a rectangle 8 high puts rows 0
                // to 3 on mask row 0 and rows 4 to 7 on row 1; the clamp catches float rounding at
                // the ends.
                const int my = std::clamp(int((float(vis.y + yi) + 0.5f - dr.top) * myScale), 0, mask->height - 1);
                mrow = mask->Row(my);
            }
            for (int xi = 0; xi < vis.width; ++xi) {
                uint8_t* dp = drow + 4 * xi;
                const Taps& tx = xs[size_t(xi)];
                uint32_t cov = opacity255;
                if (mrow) {
                    const int mx = std::clamp(int((float(vis.x + xi) + 0.5f - dr.left) * mxScale), 0, mask->width - 1);
                    cov = Coverage(opacity255, mrow[mx]);
                }
                // A copy writes transparent black where there is nothing to draw, while blending
                // leaves the pixel as it was.
                if (!ty.inside || !tx.inside || cov == 0) {
                    if (copy) std::memset(dp, 0, 4);
                    continue;
                }
                int32_t acc[4] = {0, 0, 0, 0};
                for (int j = 0; j < ty.count; ++j) {
                    const uint8_t* srow = src.Row(ty.index[size_t(j)]);
                    const int wy = ty.weight[size_t(j)];
                    for (int i = 0; i < tx.count; ++i) {
                        const uint8_t* sp = srow + 4 * tx.index[size_t(i)];
                        const int w = wy * tx.weight[size_t(i)];
                        for (int c = 0; c < 4; ++c) acc[c] += w * sp[c];
                    }
                }
                uint32_t px[4];
                constexpr int shift = 2 * kWeightBits;
                // Bicubic weights can be negative, so sums may fall below 0 or exceed 255. Alpha
                // is settled first because it is the upper limit for the colours below.
                const uint32_t a = uint32_t(std::clamp((acc[3] + (1 << (shift - 1))) >> shift, 0, 255));
                px[3] = a;
                for (int c = 0; c < 3; ++c)
                    px[c] = uint32_t(std::clamp((acc[c] + (1 << (shift - 1))) >> shift, 0, int(a)));
                StorePixel(dp, px, cov, copy);
            }
        }
    }, RowsPerBand(vis.width, kBandPixelsFiltered));
}

// Opaque-or-blend row transfer of an unscaled, whole-pixel draw.
void DrawUnscaled(ImageView dst, const RectI& vis, ConstImageView src, int dx, int dy, bool copy) {
    ParallelRows(vis.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = dst.Row(vis.y + y) + 4 * vis.x;
            // dx and dy lead from a destination pixel to its source pixel. The caller must have
            // cut vis to what the source covers, as nothing is checked here.
            const uint8_t* s = src.Row(vis.y + y + dy) + 4 * (vis.x + dx);
            if (copy)
                std::memcpy(d, s, size_t(vis.width) * 4);
            else
                BlendRowOver(d, s, vis.width);
        }
    }, RowsPerBand(vis.width, copy ? kBandPixels : kBandPixelsFiltered));
}

bool SourceOpaque(ConstImageView src) {
    // Bands only ever change the flag to false, so relaxed reads are enough: a late view of it
    // costs some extra rows but does not alter the answer.
    std::atomic<bool> opaque{true};
    ParallelRows(src.height, [&](int y0, int y1) {
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y)
            if (!RowOpaque(src.Row(y), src.width)) opaque = false;
    }, RowsPerBand(src.width, kBandPixels));
    return opaque;
}

// Bicubic overshoot can leave a colour above its alpha, which premultiplied blending must
// never see.
void ClampToAlpha(ImageView image) {
    ParallelRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = image.Row(y);
            for (int x = 0; x < image.width; ++x, p += 4)
                for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
        }
    }, RowsPerBand(image.width, kBandPixels));
}

int CvInterpolation(Interpolation i) {
    switch (i) {
    // The exact variant samples at pixel centres, in line with the nearest taps of MakeTaps.
    case Interpolation::Nearest: return cv::INTER_NEAREST_EXACT;
    case Interpolation::Cubic: return cv::INTER_CUBIC;
    case Interpolation::Linear: break;
    }
    return cv::INTER_LINEAR;
}

// Whole-pixel scaled draw through OpenCV's resize.
bool DrawScaled(ImageView dst, const RectI& vis, const RectI& d, ConstImageView src, const DrawOptions& o) {
    // A false return means that nothing was drawn and the caller has to use DrawGeneral.
    const bool copy = o.composite == Composite::Copy;
    const cv::Size size(d.width, d.height);
    // The alpha scan is needed to blend, and to know whether bicubic results need clamping.
    const bool opaque = o.sourceOpaque || ((!copy || o.interpolation == Interpolation::Cubic) && SourceOpaque(src));
    // Resizing straight into the destination needs an unclipped rectangle, since the resize fills
    // all of it, and a result that replaces what is below.
    if (vis == d && (copy || opaque)) {
        cv::Mat out = dst.Sub(d).Mat();
        cv::resize(src.Mat(), out, size, 0, 0, CvInterpolation(o.interpolation));
        if (!opaque && o.interpolation == Interpolation::Cubic) ClampToAlpha(dst.Sub(d));
        return true;
    }
    // A scaled picture much larger than its target is drawn by the general path instead of
    // through a huge scratch picture.
    if (int64_t(d.width) * d.height > 4 * int64_t(dst.width) * dst.height) return false;
    // The whole scaled picture is made even if only part is visible, so the filter positions do
    // not depend on the clip. The surface is kept per thread for the next draw.
    thread_local Surface scratch;
    scratch.Resize(d.width, d.height);
    cv::Mat tmp = scratch.View().Mat();
    cv::resize(src.Mat(), tmp, size, 0, 0, CvInterpolation(o.interpolation));
    if (o.interpolation == Interpolation::Cubic && !opaque) ClampToAlpha(scratch.View());
    const ConstImageView sv = scratch.View();
    // Scaling keeps an opaque picture opaque: over what is below it is a copy.
    DrawUnscaled(dst, vis, sv, -d.x, -d.y, copy || opaque);
    return true;
}

}  // namespace

void DrawImage(ImageView dst, const RectF& dr, ConstImageView src, const RectF& sr, const DrawOptions& o) {
    if (dst.Empty() || src.Empty()) return;
    // Written as a negated comparison so that NaN sizes are refused along with zero and negative
    // ones.
    if (!(dr.Width() > 0) || !(dr.Height() > 0) || !(sr.Width() > 0) || !(sr.Height() > 0)) return;
    // One infinite or NaN edge makes the whole sum non-finite, so a single test covers all eight.
    if (!std::isfinite(dr.left + dr.right + dr.top + dr.bottom + sr.left + sr.right + sr.top + sr.bottom)) return;
    if (o.mask && (o.mask->data == nullptr || o.mask->width <= 0 || o.mask->height <= 0)) return;
    const bool copy = o.composite == Composite::Copy;
    // A copy with zero opacity goes on, because it still has to clear its pixels.
    if (!copy && !(o.opacity > 0)) return;

    // Pixels whose centres lie inside the destination rectangle.
    const int x0 = int(std::ceil(dr.left - 0.5f));
    // A centre on the right or bottom edge is left out and one on the left or top edge is
    // included. From 0.5 to 2.5 this gives pixels 0 and 1, and a rectangle starting at 2.5 goes on
    // with pixel 2, without gap or overlap.
    const int x1 = int(std::ceil(dr.right - 0.5f));
    const int y0 = int(std::ceil(dr.top - 0.5f));
    const int y1 = int(std::ceil(dr.bottom - 0.5f));
    RectI vis = RectI{x0, y0, x1 - x0, y1 - y0}.Intersect({0, 0, dst.width, dst.height});
    if (o.clip) vis = vis.Intersect(*o.clip);
    if (vis.Empty()) return;

    const bool plain = o.mask == nullptr && o.opacity >= 1.0f && Integral(dr) && Integral(sr);
    if (plain) {
        const RectI d = ToRectI(dr);
        const RectI s = ToRectI(sr);
        const RectI image{0, 0, src.width, src.height};
        const bool inside = s.Intersect(image) == s;
        // A copy whose source rectangle reaches outside the picture must clear the uncovered
        // pixels, which only the general path does. Blending leaves them alone and can simply skip
        // them.
        if (d.width == s.width && d.height == s.height && (inside || !copy)) {
            // Only destination pixels that map into the source picture are touched.
            const int dx = s.x - d.x;
            const int dy = s.y - d.y;
            // The source picture's bounds in destination coordinates. Drawing source column 4 at
            // column 10 gives dx = -6, so a picture 20 wide covers columns 6 to 25.
            const RectI mapped{image.x - dx, image.y - dy, image.width, image.height};
            const RectI v = vis.Intersect(mapped);
            if (!v.Empty()) DrawUnscaled(dst, v, src, dx, dy, copy || o.sourceOpaque);
            return;
        }
        // Passing only the sub-picture keeps the resize filter from reading beyond the source
        // rectangle, matching the limits in MakeTaps.
        if (inside && DrawScaled(dst, vis, d, src.Sub(s), o)) return;
    }
    DrawGeneral(dst, vis, dr, src, sr, o);
}

void Clear(ImageView dst, uint32_t argb) {
    if (dst.Empty()) return;
    ParallelRows(dst.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(dst.Row(y));
            // The value is stored as it is, so a translucent colour must already be premultiplied.
            // In little-endian memory 0xAARRGGBB lies as B, G, R, A.
            std::fill(row, row + dst.width, argb);
        }
    }, RowsPerBand(dst.width, kBandPixels));
}

void CopyImage(ConstImageView src, ImageView dst) {
    // Only the common top-left area is copied; there is no scaling, and the rest of a larger
    // destination keeps its content. Rows go through memcpy, so the two pictures must not overlap.
    const int w = std::min(src.width, dst.width);
    const int h = std::min(src.height, dst.height);
    if (w <= 0 || h <= 0 || src.data == nullptr || dst.data == nullptr) return;
    ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(w) * 4);
    }, RowsPerBand(w, kBandPixels));
}

// Run it once per picture, since a second pass darkens translucent pixels again: 200 at alpha 128
// becomes 100, then 50.
void Premultiply(ImageView image) {
    if (image.Empty()) return;
    ParallelRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = image.Row(y);
            for (int x = 0; x < image.width; ++x, p += 4) {
                const uint32_t a = p[3];
                if (a == 255) continue;
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(Div255(p[c] * a));
            }
        }
    }, RowsPerBand(image.width, kBandPixels));
}

}  // namespace platform::gfx
