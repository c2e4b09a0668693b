/*
 * Holds the numeric properties of an effect and checks writes to them against a table of ranges
 * for its kind. The constructor fills the values from the table's defaults and SetValue checks
 * against the same row, so a row's position in the table is the property's index. Each change to a
 * value, input or lookup table takes a fresh number from one process-wide counter, which tells
 * callers that anything built from the effect is out of date.
 */
#include "platform/gfx/effect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace platform::gfx {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The range of one property: its length (0 = a table of one or more entries), the bounds of every
// element, and its default.
struct PropertyRange {
    // SetValue demands exactly this many elements, except that 0 accepts any non-empty length.
    int count;
    float minimum;
    float maximum;
    std::vector<float> initial;
};

// The check is a range, not a set, so a fraction such as 0.5 is accepted too.
const PropertyRange kFlag{1, 0, 1, {0}};

// Lays properties out channel by channel with the tail last: four rows for four channels put the
// tail at index 16, which is gamma_transfer::kClampOutput.
std::vector<PropertyRange> Repeat(const std::vector<PropertyRange>& perChannel, int channels,
                                  const PropertyRange& tail) {
    std::vector<PropertyRange> all;
    for (int c = 0; c < channels; ++c) all.insert(all.end(), perChannel.begin(), perChannel.end());
    all.push_back(tail);
    return all;
}

// The order of rows must match the index constants in props, since nothing else ties a constant to
// its range. Each row reads count, minimum, maximum, default.
std::vector<PropertyRange> BuildPropertyRanges(EffectKind kind) {
    switch (kind) {
    case EffectKind::Contrast: return {{1, -1, 1, {0}}, kFlag};
    case EffectKind::Brightness: return {{2, 0, 1, {1, 1}}, {2, 0, 1, {0, 0}}};
    case EffectKind::GammaTransfer:
        return Repeat({{1, -kInf, kInf, {1}}, {1, -kInf, kInf, {1}}, {1, -kInf, kInf, {0}}, kFlag}, 4, kFlag);
    case EffectKind::Saturation: return {{1, 0, 2, {0.5f}}};
    case EffectKind::Sharpen: return {{1, 0, 10, {0}}, {1, 0, 1, {0}}};
    case EffectKind::GaussianBlur: return {{1, 0, 250, {3}}, {1, 0, 2, {1}}, kFlag};
    case EffectKind::DiscreteTransfer:
    // A table may have any length from one entry up; the default {0, 1} has two.
    case EffectKind::TableTransfer: return Repeat({{0, -kInf, kInf, {0, 1}}, kFlag}, 4, kFlag);
    case EffectKind::LinearTransfer:
        return Repeat({{1, -kInf, kInf, {0}}, {1, -kInf, kInf, {1}}, kFlag}, 4, kFlag);
    case EffectKind::HueRotation: return {{1, 0, 360, {0}}};
    case EffectKind::DirectionalBlur: return {{1, 0, 250, {1}}, {1, 0, 360, {0}}, {1, 0, 2, {1}}, kFlag};
    case EffectKind::Morphology: return {kFlag, {1, 1, 100, {1}}, {1, 1, 100, {1}}};
    case EffectKind::Posterize: return {{1, 2, 16, {4}}, {1, 2, 16, {4}}, {1, 2, 16, {4}}};
    case EffectKind::Exposure: return {{1, -2, 2, {0}}};
    case EffectKind::Grayscale:
    case EffectKind::Invert:
    case EffectKind::LookupTable3D: return {};
    case EffectKind::HighlightsShadows:
        return {{1, -1, 1, {0}}, {1, -1, 1, {0}}, {1, -1, 1, {0}}, kFlag, {1, 0, 10, {1.25f}}};
    case EffectKind::Sepia: return {{1, 0, 1, {0.5f}}, {1, 1, 2, {1}}};
    case EffectKind::TemperatureTint: return {{1, -1, 1, {0}}, {1, -1, 1, {0}}};
    case EffectKind::Vignette: return {{4, 0, 1, {0, 0, 0, 1}}, {1, 0, 1, {0.1f}}, {1, 0, 1, {0.5f}}};
    case EffectKind::DisplacementMap: return {{1, -kInf, kInf, {0}}, {1, 0, 3, {3}}, {1, 0, 3, {3}}};
    case EffectKind::Turbulence:
        return {{2, -kInf, kInf, {0, 0}}, {2, 0, kInf, {0, 0}}, {2, 0, kInf, {0.01f, 0.01f}},
                {1, 1, kInf, {1}}, {1, -kInf, kInf, {0}}, kFlag, kFlag};
    }
    return {};
}

// Atomic, so effects changed on different threads cannot draw the same number; the first one is 1.
uint64_t NextVersion() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// Counts the kinds from the last enumerator, so a kind added after LookupTable3D would fall
// outside the table.
constexpr int kKinds = int(EffectKind::LookupTable3D) + 1;

const std::vector<PropertyRange>& PropertyRanges(EffectKind kind) {
    // Built once, on the first call, and kept, so the returned references stay valid.
    static const auto table = [] {
        std::vector<std::vector<PropertyRange>> all;
        for (int k = 0; k < kKinds; ++k) all.push_back(BuildPropertyRanges(EffectKind(k)));
        return all;
    }();
    return table[size_t(kind)];
}

}  // namespace

Effect::Effect(EffectKind kind) : kind_(kind), version_(NextVersion()) {
    for (const PropertyRange& range : PropertyRanges(kind)) values_.push_back(range.initial);
}

bool Effect::SetValue(uint32_t index, std::span<const float> value) {
    if (index >= values_.size()) return false;
    const PropertyRange& range = PropertyRanges(kind_)[index];
    if (range.count == 0 ? value.empty() : value.size() != size_t(range.count)) return false;
    // Every element is checked before anything is stored, so a refusal leaves the old value whole.
    // The finite test is needed because NaN passes both comparisons and infinite bounds would let
    // infinity in.
    for (float v : value)
        if (!std::isfinite(v) || v < range.minimum || v > range.maximum) return false;
    std::vector<float>& stored = values_[index];
    // Writing the same value succeeds but keeps the version, so setting a property every frame
    // forces no rebuild. The comparison covers length as well, as tables can change size.
    if (std::equal(stored.begin(), stored.end(), value.begin(), value.end())) return true;
    stored.assign(value.begin(), value.end());
    version_ = NextVersion();
    return true;
}

bool Effect::SetVector2(uint32_t index, float x, float y) {
    const float v[2] = {x, y};
    return SetValue(index, v);
}

// The span views the stored vector, so fetch it again after a write that may change a table's
// length.
std::span<const float> Effect::Value(uint32_t index) const {
    if (index >= values_.size()) return {};
    return values_[index];
}

float Effect::GetFloat(uint32_t index) const {
    const auto v = Value(index);
    return v.empty() ? 0.0f : v[0];
}

// The source is kept as a plain pointer and not owned. Skipped slots are filled with null: setting
// index 1 first leaves input 0 null.
void Effect::SetInputEffect(uint32_t index, Effect* source) {
    if (inputs_.size() <= index) inputs_.resize(index + 1, nullptr);
    if (inputs_[index] == source) return;
    inputs_[index] = source;
    version_ = NextVersion();
}

Effect* Effect::InputEffect(uint32_t index) const { return index < inputs_.size() ? inputs_[index] : nullptr; }

void Effect::SetLookupTable(std::shared_ptr<const Lut3D> table) {
    // Compares the pointers, not the table contents.
    if (table_ == table) return;
    table_ = std::move(table);
    version_ = NextVersion();
}

}  // namespace platform::gfx
