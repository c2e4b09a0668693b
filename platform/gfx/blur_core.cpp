#include "platform/gfx/blur_core.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>

#include "platform/gfx/parallel.h"
#include "platform/gfx/vector_clones.h"

namespace platform::gfx::detail {
namespace {

constexpr int kWeightBits = 14;
// The sampled kernel serves deviations below 2: radius ceil(3 * sigma) <= 6.
constexpr int kMaxTaps = 13;

// Values in 8.8 as int32; int32 (not uint32) so that the conversions to float vectorise.
inline int32_t Load(uint8_t v) { return int32_t(v) << 8; }
inline int32_t Load(uint16_t v) { return v; }

// From an 8.8 value held as a float.
template <class Out>
inline Out Store(float v88);
template <>
inline uint8_t Store<uint8_t>(float v88) {
    return uint8_t(std::min(255, int32_t(v88 * (1.0f / 256.0f) + 0.5f)));
}
template <>
inline uint16_t Store<uint16_t>(float v88) {
    return uint16_t(std::min(65535, int32_t(v88 + 0.5f)));
}

template <class In>
KV_VECTOR_CLONES void AddRow(int32_t* __restrict sums, const In* __restrict row, int n) {
    for (int i = 0; i < n; ++i) sums[i] += Load(row[i]);
}

// Writes one output row from the running sums, then slides the window by one row.
template <class In, class Out>
KV_VECTOR_CLONES void StepRow(int32_t* __restrict sums, Out* __restrict out, const In* __restrict add,
                               const In* __restrict sub, int n, float scale) {
    for (int i = 0; i < n; ++i) {
        out[i] = Store<Out>(float(sums[i]) * scale);
        sums[i] += Load(add[i]) - Load(sub[i]);
    }
}

constexpr int kStrip = kColumnStrip;

template <class In>
const In* ZeroRow() {
    alignas(64) static const In zeros[kStrip] = {};
    return zeros;
}

// The three boxes of one strip of n <= kStrip elements, fused: the first box's rows go to a
// ring that the second box reads, whose rows go to a ring that the third box reads. source(y)
// is the strip's row y for any y (outside the picture: zeros or the edge row); out(y) is the
// strip's output row y, 0 <= y < height. Only the rows the next box needs are made, so the
// picture never has to be padded.
template <class In, class Out, class Source, class Target>
void BoxStrip(Source&& source, Target&& out, int height, int n, const BlurPlan& plan) {
    const int* lo = plan.lo;
    const int* hi = plan.hi;
    // A ring holds the window of its reader plus the row the window slides onto.
    const int ring1Rows = hi[1] - lo[1] + 2;
    const int ring2Rows = hi[2] - lo[2] + 2;
    thread_local std::vector<int32_t> sumsVec;
    thread_local std::vector<uint16_t> ringVec;
    sumsVec.resize(3 * size_t(kStrip));
    ringVec.resize(size_t(ring1Rows + ring2Rows) * kStrip);
    int32_t* sum1 = sumsVec.data();
    int32_t* sum2 = sum1 + kStrip;
    int32_t* sum3 = sum2 + kStrip;
    uint16_t* ring1 = ringVec.data();
    uint16_t* ring2 = ring1 + size_t(ring1Rows) * kStrip;

    const int first1 = lo[1] + lo[2];  // the first row of the first box the others need
    const int first2 = lo[2];
    const auto row1 = [&](int y) { return ring1 + size_t((y - first1) % ring1Rows) * kStrip; };
    const auto row2 = [&](int y) { return ring2 + size_t((y - first2) % ring2Rows) * kStrip; };

    std::fill(sum1, sum1 + n, 0);
    for (int k = lo[0]; k <= hi[0]; ++k) AddRow(sum1, source(first1 + k), n);
    int next1 = first1;
    const auto make1 = [&] {
        uint16_t* row = row1(next1);
        StepRow(sum1, row, source(next1 + 1 + hi[0]), source(next1 + lo[0]), n, plan.scale[0]);
        ++next1;
        return row;
    };
    std::fill(sum2, sum2 + n, 0);
    while (next1 <= first2 + hi[1]) AddRow(sum2, make1(), n);
    int next2 = first2;
    const auto make2 = [&] {
        make1();  // the row the window slides onto
        uint16_t* row = row2(next2);
        StepRow(sum2, row, row1(next2 + 1 + hi[1]), row1(next2 + lo[1]), n, plan.scale[1]);
        ++next2;
        return row;
    };
    std::fill(sum3, sum3 + n, 0);
    while (next2 <= hi[2]) AddRow(sum3, make2(), n);
    for (int y = 0; y < height; ++y) {
        make2();
        StepRow(sum3, out(y), row2(y + 1 + hi[2]), row2(y + lo[2]), n, plan.scale[2]);
    }
}

// Floats: SSE2 has no 32-bit integer multiply to vectorise with. The kernel is symmetric, so
// each weight takes the two rows at its distance at once. rows holds taps = 2 * radius + 1.
template <class In, class Out>
KV_VECTOR_CLONES void KernelRow(float* __restrict acc, const In* const* rows, const uint32_t* weights, int radius,
                                 Out* __restrict out, int n) {
    constexpr float toUnit = 1.0f / float(1 << kWeightBits);
    {
        const In* __restrict centre = rows[radius];
        const float w = float(weights[radius]) * toUnit;
        for (int i = 0; i < n; ++i) acc[i] = float(Load(centre[i])) * w;
    }
    for (int k = 1; k <= radius; ++k) {
        const In* __restrict above = rows[radius - k];
        const In* __restrict below = rows[radius + k];
        const float w = float(weights[radius + k]) * toUnit;
        for (int i = 0; i < n; ++i) acc[i] += float(Load(above[i]) + Load(below[i])) * w;
    }
    for (int i = 0; i < n; ++i) out[i] = Store<Out>(acc[i]);
}

}  // namespace

BlurPlan MakeBlurPlan(float sigma) {
    BlurPlan plan;
    if (!(sigma > 0.0f)) return plan;
    sigma = std::min(sigma, 2000.0f);
    if (sigma >= 2.0f) {
        const int d = int(std::floor(sigma * 3.0f * std::sqrt(2.0f * float(M_PI)) / 4.0f + 0.5f));
        plan.boxes = 3;
        if (d % 2 == 1) {
            for (int k = 0; k < 3; ++k) {
                plan.lo[k] = -(d - 1) / 2;
                plan.hi[k] = (d - 1) / 2;
            }
        } else {
            plan.lo[0] = -d / 2;
            plan.hi[0] = d / 2 - 1;
            plan.lo[1] = -d / 2 + 1;
            plan.hi[1] = d / 2;
            plan.lo[2] = -d / 2;
            plan.hi[2] = d / 2;
        }
        for (int k = 0; k < 3; ++k) {
            plan.scale[k] = 1.0f / float(plan.hi[k] - plan.lo[k] + 1);
            plan.reach += std::max(-plan.lo[k], plan.hi[k]);
        }
        return plan;
    }
    plan.radius = int(std::ceil(3.0f * sigma));
    if (plan.radius == 0) return plan;
    std::vector<double> w(size_t(2 * plan.radius + 1));
    double total = 0;
    for (int k = -plan.radius; k <= plan.radius; ++k)
        total += w[size_t(k + plan.radius)] = std::exp(-0.5 * k * k / (double(sigma) * sigma));
    // Integer weights that add up to exactly 1 << kWeightBits, so flat areas stay flat.
    uint32_t sum = 0;
    for (double v : w) sum += plan.weights.emplace_back(uint32_t(std::lround(v / total * (1 << kWeightBits))));
    plan.weights[size_t(plan.radius)] += (1u << kWeightBits) - sum;
    plan.reach = plan.radius;
    return plan;
}

void TransposePlane(const void* src, ptrdiff_t srcStride, void* dst, ptrdiff_t dstStride, int width, int height,
                    int elementSize) {
    const int type = CV_8UC(elementSize);
    const cv::Mat in(height, width, type, const_cast<void*>(src), size_t(srcStride));
    cv::Mat out(width, height, type, dst, size_t(dstStride));
    ParallelRows(width, [&](int first, int end) {
        cv::Mat part = out.rowRange(first, end);
        cv::transpose(in.colRange(first, end), part);
    }, 64);
}

template <class In, class Out>
void BlurColumns(const In* src, ptrdiff_t srcStride, Out* dst, ptrdiff_t dstStride, int width, int height,
                 int channels, const BlurPlan& plan, Edge edge, const StripRows& rowsOf) {
    const int rowLen = width * channels;
    const int strips = (rowLen + kStrip - 1) / kStrip;
    ParallelRows(strips, [&](int firstStrip, int endStrip) {
        for (int strip = firstStrip; strip < endStrip; ++strip) {
            const int x = strip * kStrip;
            const int n = std::min(kStrip, rowLen - x);
            // The strip's rows [top, bottom) as a picture of its own.
            const auto [top, bottom] = rowsOf ? rowsOf(x, x + n) : std::pair<int, int>(0, height);
            if (bottom <= top) continue;
            const auto source = [&, zeros = ZeroRow<In>()](int y) -> const In* {
                y += top;
                if (edge == Edge::Transparent && (y < top || y >= bottom)) return zeros;
                return src + srcStride * std::clamp(y, top, bottom - 1) + x;
            };
            const auto target = [&](int y) { return dst + dstStride * (top + y) + x; };
            if (plan.boxes == 3) {
                BoxStrip<In, Out>(source, target, bottom - top, n, plan);
                continue;
            }
            const int taps = 2 * plan.radius + 1;
            float acc[kStrip];
            std::array<const In*, kMaxTaps> rows{};
            for (int y = 0; y < bottom - top; ++y) {
                for (int k = 0; k < taps; ++k) rows[size_t(k)] = source(y + k - plan.radius);
                KernelRow(acc, rows.data(), plan.weights.data(), plan.radius, target(y), n);
            }
        }
    }, 1);
}

#define KV_BLUR_COLUMNS(In, Out)                                                                          \
    template void BlurColumns<In, Out>(const In*, ptrdiff_t, Out*, ptrdiff_t, int, int, int, const BlurPlan&, Edge, \
                                       const StripRows&);
KV_BLUR_COLUMNS(uint8_t, uint8_t)
KV_BLUR_COLUMNS(uint8_t, uint16_t)
KV_BLUR_COLUMNS(uint16_t, uint8_t)
KV_BLUR_COLUMNS(uint16_t, uint16_t)
#undef KV_BLUR_COLUMNS

}  // namespace platform::gfx::detail
