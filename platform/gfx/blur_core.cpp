#include "platform/gfx/blur_core.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/parallel.h"

namespace platform::gfx::detail {
namespace {

constexpr int kWeightBits = 14;

inline uint32_t Load(uint8_t v) { return uint32_t(v) << 8; }
inline uint32_t Load(uint16_t v) { return v; }

template <class Out>
inline Out Store(uint32_t v88);
template <>
inline uint8_t Store<uint8_t>(uint32_t v88) {
    return uint8_t(std::min<uint32_t>(255, (v88 + 128) >> 8));
}
template <>
inline uint16_t Store<uint16_t>(uint32_t v88) {
    return uint16_t(std::min<uint32_t>(65535, v88));
}

std::vector<uint32_t>& ThreadSums(size_t count) {
    thread_local std::vector<uint32_t> sums;
    if (sums.size() < count) sums.resize(count);
    return sums;
}

// out(e) = scale * sum of fetch(e + lo .. e + hi) for e in [from, to), one running sum per
// element of the row. fetch(e) returns a row of rowLen values.
template <class In, class Out, class Fetch, class Target>
void ColumnBox(Fetch&& fetch, Target&& target, int from, int to, int rowLen, int lo, int hi, float scale) {
    ParallelRows(to - from, [&](int first, int end) {
        first += from;
        end += from;
        std::vector<uint32_t>& sumsVec = ThreadSums(size_t(rowLen));
        uint32_t* sums = sumsVec.data();
        std::fill(sums, sums + rowLen, 0u);
        for (int k = lo; k <= hi; ++k) {
            const In* row = fetch(first + k);
            for (int i = 0; i < rowLen; ++i) sums[i] += Load(row[i]);
        }
        for (int e = first; e < end; ++e) {
            Out* out = target(e);
            for (int i = 0; i < rowLen; ++i) out[i] = Store<Out>(uint32_t(float(sums[i]) * scale + 0.5f));
            if (e + 1 == end) break;
            const In* add = fetch(e + 1 + hi);
            const In* sub = fetch(e + lo);
            for (int i = 0; i < rowLen; ++i) sums[i] += Load(add[i]) - Load(sub[i]);
        }
    }, 16);
}

// b[e] = scale * sum of a[clamp(e + lo .. e + hi)] for e in [from, to); a holds count pixels.
void RowBox(const uint16_t* a, uint16_t* b, int count, int channels, int from, int to, int lo, int hi, float scale) {
    uint32_t sum[4] = {0, 0, 0, 0};
    const auto at = [count](int e) { return std::clamp(e, 0, count - 1); };
    for (int k = lo; k <= hi; ++k) {
        const uint16_t* p = a + at(from + k) * channels;
        for (int c = 0; c < channels; ++c) sum[c] += p[c];
    }
    for (int e = from; e < to; ++e) {
        uint16_t* o = b + e * channels;
        for (int c = 0; c < channels; ++c) o[c] = uint16_t(float(sum[c]) * scale + 0.5f);
        const uint16_t* add = a + at(e + 1 + hi) * channels;
        const uint16_t* sub = a + at(e + lo) * channels;
        for (int c = 0; c < channels; ++c) sum[c] += uint32_t(add[c]) - sub[c];
    }
}

uint16_t* SecondWorkRow(size_t count) {
    thread_local std::vector<uint16_t> row;
    if (row.size() < count) row.resize(count);
    return row.data();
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
    for (int k = -plan.radius; k <= plan.radius; ++k) total += w[size_t(k + plan.radius)] = std::exp(-0.5 * k * k / (double(sigma) * sigma));
    // Integer weights that add up to exactly 1 << kWeightBits, so flat areas stay flat.
    uint32_t sum = 0;
    for (double v : w) sum += plan.weights.emplace_back(uint32_t(std::lround(v / total * (1 << kWeightBits))));
    plan.weights[size_t(plan.radius)] += (1u << kWeightBits) - sum;
    plan.reach = plan.radius;
    return plan;
}

uint16_t* WorkRow(size_t count) {
    thread_local std::vector<uint16_t> row;
    if (row.size() < count) row.resize(count);
    return row.data();
}

const uint16_t* BlurWorkRowImpl(uint16_t* work, int n, int pad, int channels, const BlurPlan& plan) {
    const int count = n + 2 * pad;
    uint16_t* other = SecondWorkRow(size_t(count) * size_t(channels));
    if (plan.boxes == 3) {
        RowBox(work, other, count, channels, 0, count, plan.lo[0], plan.hi[0], plan.scale[0]);
        RowBox(other, work, count, channels, 0, count, plan.lo[1], plan.hi[1], plan.scale[1]);
        RowBox(work, other, count, channels, pad, pad + n, plan.lo[2], plan.hi[2], plan.scale[2]);
        return other;
    }
    const int r = plan.radius;
    const uint32_t* w = plan.weights.data();
    for (int e = pad; e < pad + n; ++e) {
        uint32_t acc[4] = {0, 0, 0, 0};
        const uint16_t* p = work + (e - r) * channels;
        for (int k = 0; k <= 2 * r; ++k, p += channels)
            for (int c = 0; c < channels; ++c) acc[c] += p[c] * w[k];
        for (int c = 0; c < channels; ++c) other[e * channels + c] = uint16_t((acc[c] + (1u << (kWeightBits - 1))) >> kWeightBits);
    }
    return other;
}

void BlurWorkRow(uint16_t* work, int n, int pad, int channels, const BlurPlan& plan) {
    if (plan.Identity()) return;
    const uint16_t* result = BlurWorkRowImpl(work, n, pad, channels, plan);
    std::copy(result + pad * channels, result + (pad + n) * channels, work + pad * channels);
}

template <class In, class Out>
void BlurRows(const In* src, ptrdiff_t srcStride, Out* dst, ptrdiff_t dstStride, int width, int height,
              int channels, const BlurPlan& plan, Edge edge) {
    const int pad = plan.reach;
    ParallelRows(height, [&](int first, int end) {
        const size_t count = size_t(width + 2 * pad) * size_t(channels);
        for (int y = first; y < end; ++y) {
            uint16_t* work = WorkRow(count);
            const In* s = src + srcStride * y;
            uint16_t* inner = work + pad * channels;
            for (int i = 0; i < width * channels; ++i) inner[i] = uint16_t(Load(s[i]));
            for (int p = 0; p < pad; ++p)
                for (int c = 0; c < channels; ++c) {
                    const bool extend = edge == Edge::Extend;
                    work[p * channels + c] = extend ? inner[c] : 0;
                    inner[(width + p) * channels + c] = extend ? inner[(width - 1) * channels + c] : 0;
                }
            const uint16_t* result = plan.Identity() ? work : BlurWorkRowImpl(work, width, pad, channels, plan);
            Out* d = dst + dstStride * y;
            const uint16_t* r = result + pad * channels;
            for (int i = 0; i < width * channels; ++i) d[i] = Store<Out>(r[i]);
        }
    }, 8);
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
        const int r = plan.radius;
        ParallelRows(height, [&](int first, int end) {
            std::vector<uint32_t>& accVec = ThreadSums(size_t(rowLen));
            uint32_t* acc = accVec.data();
            for (int y = first; y < end; ++y) {
                std::fill(acc, acc + rowLen, 1u << (kWeightBits - 1));
                for (int k = -r; k <= r; ++k) {
                    const In* row = source(y + k);
                    const uint32_t w = r == 0 ? 1u << kWeightBits : plan.weights[size_t(k + r)];
                    for (int i = 0; i < rowLen; ++i) acc[i] += Load(row[i]) * w;
                }
                Out* out = dst + dstStride * y;
                for (int i = 0; i < rowLen; ++i) out[i] = Store<Out>(acc[i] >> kWeightBits);
            }
        }, 16);
        return;
    }
    const int pad = plan.reach;
    const int rows = height + 2 * pad;
    const size_t planeSize = size_t(rows) * size_t(rowLen);
    if (scratch.first.size() < planeSize) scratch.first.resize(planeSize);
    if (scratch.second.size() < planeSize) scratch.second.resize(planeSize);
    uint16_t* first = scratch.first.data();
    uint16_t* second = scratch.second.data();
    const auto planeRow = [rowLen, rows](uint16_t* plane) {
        return [plane, rowLen, rows](int e) -> const uint16_t* { return plane + size_t(std::clamp(e, 0, rows - 1)) * rowLen; };
    };
    ColumnBox<In, uint16_t>([&](int e) { return source(e - pad); }, [&](int e) { return first + size_t(e) * rowLen; },
                            0, rows, rowLen, plan.lo[0], plan.hi[0], plan.scale[0]);
    ColumnBox<uint16_t, uint16_t>(planeRow(first), [&](int e) { return second + size_t(e) * rowLen; }, 0, rows, rowLen,
                                  plan.lo[1], plan.hi[1], plan.scale[1]);
    ColumnBox<uint16_t, Out>(planeRow(second), [&](int e) { return dst + dstStride * (e - pad); }, pad, pad + height,
                             rowLen, plan.lo[2], plan.hi[2], plan.scale[2]);
}

#define KV_BLUR_INSTANCES(In, Out)                                                                                  \
    template void BlurRows<In, Out>(const In*, ptrdiff_t, Out*, ptrdiff_t, int, int, int, const BlurPlan&, Edge); \
    template void BlurColumns<In, Out>(const In*, ptrdiff_t, Out*, ptrdiff_t, int, int, int, const BlurPlan&, Edge, \
                                       ColumnScratch&);
KV_BLUR_INSTANCES(uint8_t, uint8_t)
KV_BLUR_INSTANCES(uint8_t, uint16_t)
KV_BLUR_INSTANCES(uint16_t, uint8_t)
KV_BLUR_INSTANCES(uint16_t, uint16_t)
#undef KV_BLUR_INSTANCES

}  // namespace platform::gfx::detail
