#include "platform/gfx/blur_core.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core.hpp>

#include "platform/gfx/parallel.h"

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

std::vector<int32_t>& ThreadSums(size_t count) {
    thread_local std::vector<int32_t> sums;
    if (sums.size() < count) sums.resize(count);
    return sums;
}

template <class In>
void AddRow(int32_t* __restrict sums, const In* __restrict row, int n) {
    for (int i = 0; i < n; ++i) sums[i] += Load(row[i]);
}

// Writes one output row from the running sums, then slides the window by one row.
template <class In, class Out>
void StepRow(int32_t* __restrict sums, Out* __restrict out, const In* __restrict add, const In* __restrict sub, int n,
             float scale) {
    for (int i = 0; i < n; ++i) {
        out[i] = Store<Out>(float(sums[i]) * scale);
        sums[i] += Load(add[i]) - Load(sub[i]);
    }
}

// out(e) = scale * sum of fetch(e + lo .. e + hi) for e in [from, to), one running sum per
// element of the row. fetch(e) returns a row of rowLen values.
template <class In, class Out, class Fetch, class Target>
void ColumnBox(Fetch&& fetch, Target&& target, int from, int to, int rowLen, int lo, int hi, float scale) {
    ParallelRows(to - from, [&](int first, int end) {
        first += from;
        end += from;
        int32_t* sums = ThreadSums(size_t(rowLen)).data();
        std::fill(sums, sums + rowLen, 0);
        for (int k = lo; k <= hi; ++k) AddRow(sums, fetch(first + k), rowLen);
        for (int e = first; e < end; ++e) StepRow(sums, target(e), fetch(e + 1 + hi), fetch(e + lo), rowLen, scale);
    }, 16);
}

// Floats: SSE2 has no 32-bit integer multiply to vectorise with. The kernel is symmetric, so
// each weight takes the two rows at its distance at once. rows holds taps = 2 * radius + 1.
template <class In, class Out>
void KernelRow(float* __restrict acc, const In* const* rows, const uint32_t* weights, int radius,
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
                 int channels, const BlurPlan& plan, Edge edge, ColumnScratch& scratch) {
    const int rowLen = width * channels;
    if (scratch.zeros.size() < size_t(rowLen)) scratch.zeros.assign(size_t(rowLen), 0);
    const In* zeros = reinterpret_cast<const In*>(scratch.zeros.data());
    const auto source = [&](int y) -> const In* {
        if (y < 0) return edge == Edge::Extend ? src : zeros;
        if (y >= height) return edge == Edge::Extend ? src + srcStride * (height - 1) : zeros;
        return src + srcStride * y;
    };
    if (plan.boxes != 3) {
        const int taps = 2 * plan.radius + 1;
        ParallelRows(height, [&](int first, int end) {
            thread_local std::vector<float> accVec;
            if (accVec.size() < size_t(rowLen)) accVec.resize(size_t(rowLen));
            float* acc = accVec.data();
            std::array<const In*, kMaxTaps> rows{};
            for (int y = first; y < end; ++y) {
                for (int k = 0; k < taps; ++k) rows[size_t(k)] = source(y + k - plan.radius);
                KernelRow(acc, rows.data(), plan.weights.data(), plan.radius, dst + dstStride * y, rowLen);
            }
        }, 16);
        return;
    }
    // Three boxes over the picture grown by the blur's reach, so that what the first boxes
    // spread beyond the edge still reaches the last one.
    const int pad = plan.reach;
    const int rows = height + 2 * pad;
    const size_t planeSize = size_t(rows) * size_t(rowLen);
    if (scratch.first.size() < planeSize) scratch.first.resize(planeSize);
    if (scratch.second.size() < planeSize) scratch.second.resize(planeSize);
    uint16_t* first = scratch.first.data();
    uint16_t* second = scratch.second.data();
    const auto planeRow = [rowLen, rows](uint16_t* plane) {
        return [plane, rowLen, rows](int e) -> const uint16_t* {
            return plane + size_t(std::clamp(e, 0, rows - 1)) * size_t(rowLen);
        };
    };
    ColumnBox<In, uint16_t>([&](int e) { return source(e - pad); },
                            [&](int e) { return first + size_t(e) * size_t(rowLen); }, 0, rows, rowLen, plan.lo[0],
                            plan.hi[0], plan.scale[0]);
    ColumnBox<uint16_t, uint16_t>(planeRow(first), [&](int e) { return second + size_t(e) * size_t(rowLen); }, 0,
                                  rows, rowLen, plan.lo[1], plan.hi[1], plan.scale[1]);
    ColumnBox<uint16_t, Out>(planeRow(second), [&](int e) { return dst + dstStride * (e - pad); }, pad, pad + height,
                             rowLen, plan.lo[2], plan.hi[2], plan.scale[2]);
}

template void BlurColumns<uint8_t, uint8_t>(const uint8_t*, ptrdiff_t, uint8_t*, ptrdiff_t, int, int, int,
                                            const BlurPlan&, Edge, ColumnScratch&);
template void BlurColumns<uint8_t, uint16_t>(const uint8_t*, ptrdiff_t, uint16_t*, ptrdiff_t, int, int, int,
                                             const BlurPlan&, Edge, ColumnScratch&);
template void BlurColumns<uint16_t, uint8_t>(const uint16_t*, ptrdiff_t, uint8_t*, ptrdiff_t, int, int, int,
                                             const BlurPlan&, Edge, ColumnScratch&);
template void BlurColumns<uint16_t, uint16_t>(const uint16_t*, ptrdiff_t, uint16_t*, ptrdiff_t, int, int, int,
                                              const BlurPlan&, Edge, ColumnScratch&);

}  // namespace platform::gfx::detail
