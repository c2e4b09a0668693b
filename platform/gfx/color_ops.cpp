#include "platform/gfx/color_ops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::gfx {
namespace {

using Matrix = std::array<std::array<float, 4>, 3>;

Curve LinearCurve(float slope, float intercept) {
    Curve c;
    c.type = Curve::Type::Linear;
    c.a = slope;
    c.b = intercept;
    return c;
}

Matrix Diagonal(float r, float g, float b) { return {{{r, 0, 0, 0}, {0, g, 0, 0}, {0, 0, b, 0}}}; }

void SetCurves(ColorOp& op, const Curve& r, const Curve& g, const Curve& b) {
    op.type = ColorOp::Type::Curves;
    op.curves = {r, g, b};
}

void SetMatrix(ColorOp& op, const Matrix& m) {
    op.type = ColorOp::Type::Matrix;
    op.matrix = m;
}

// Colour channels of a transfer effect that keeps per-channel properties in groups of
// `stride` starting at the channel's first property; `disable` is the flag's offset in a group.
template <class Make>
void PerChannel(const Effect& e, uint32_t stride, uint32_t disable, ColorOp& op, Make make) {
    Curve curves[3];
    for (uint32_t ch = 0; ch < 3; ++ch) {
        const uint32_t base = ch * stride;
        if (e.GetFloat(base + disable) == 0) curves[ch] = make(base);
    }
    SetCurves(op, curves[0], curves[1], curves[2]);
}

Curve TableCurve(Curve::Type type, std::span<const float> values) {
    Curve c;
    c.type = type;
    c.table.assign(values.begin(), values.end());
    return c;
}

// W3C feColorMatrix type="saturate".
Matrix Saturate(float s) {
    return {{{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s, 0},
             {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s, 0},
             {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s, 0}}};
}

// W3C feColorMatrix type="hueRotate".
Matrix HueRotate(float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {{{0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f, 0},
             {0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f, 0},
             {0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f, 0}}};
}

// CSS sepia(amount) of the Filter Effects specification.
Matrix Sepia(float amount) {
    const float k = 1.0f - std::clamp(amount, 0.0f, 1.0f);
    return {{{0.393f + 0.607f * k, 0.769f - 0.769f * k, 0.189f - 0.189f * k, 0},
             {0.349f - 0.349f * k, 0.686f + 0.314f * k, 0.168f - 0.168f * k, 0},
             {0.272f - 0.272f * k, 0.534f - 0.534f * k, 0.131f + 0.869f * k, 0}}};
}

}  // namespace

float Curve::Eval(float x) const {
    float y = x;
    switch (type) {
    case Type::Identity: break;
    case Type::Gamma: y = a * std::pow(x, b) + c; break;
    case Type::Linear: y = a * x + b; break;
    case Type::Discrete: {
        // feComponentTransfer type="discrete": n steps of equal width.
        const int n = int(table.size());
        if (n == 0) break;
        const int k = std::min(int(std::floor(x * float(n))), n - 1);
        y = table[size_t(std::max(k, 0))];
        break;
    }
    case Type::Table: {
        // feComponentTransfer type="table": linear between n evenly spaced values.
        const int n = int(table.size());
        if (n == 0) break;
        if (n == 1) {
            y = table[0];
            break;
        }
        const float pos = x * float(n - 1);
        const int k = std::clamp(int(std::floor(pos)), 0, n - 2);
        y = table[size_t(k)] + (pos - float(k)) * (table[size_t(k) + 1] - table[size_t(k)]);
        break;
    }
    case Type::Contrast: {
        // Two quadratic pieces, point-symmetric about (0.5, 0.5): f(t) = 2k t^2 + (1 - k) t on
        // the dark half runs from (0, 0) with slope 1 - k to (0.5, 0.5) with slope 1 + k; both
        // slopes stay >= 0 for k in [-1, 1], so the curve never falls.
        const float k = std::isfinite(a) ? std::clamp(a, -1.0f, 1.0f) : 0.0f;
        const auto dark = [k](float t) { return 2 * k * t * t + (1 - k) * t; };
        y = x <= 0.5f ? dark(x) : 1 - dark(1 - x);
        break;
    }
    }
    return std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0.0f;
}

bool BuildColorOp(const Effect& e, ColorOp& op) {
    namespace p = props;
    switch (e.Kind()) {
    case EffectKind::Contrast: {
        // No published formula: an S-curve that keeps black, white and mid-grey where they are,
        // steeper around mid-grey as the contrast rises and flatter as it falls, so no level is
        // clipped and the order of levels is kept at every setting (see Curve::Eval).
        Curve curve;
        curve.type = Curve::Type::Contrast;
        curve.a = e.GetFloat(p::contrast::kContrast);
        SetCurves(op, curve, curve, curve);
        return true;
    }
    case EffectKind::Brightness: {
        // The straight line through the black point and the white point, clamped.
        const auto white = e.Value(p::brightness::kWhitePoint);
        const auto black = e.Value(p::brightness::kBlackPoint);
        const float run = white[0] - black[0];
        const float slope = run > 1e-6f ? (white[1] - black[1]) / run : 0.0f;
        const Curve curve = LinearCurve(slope, black[1] - slope * black[0]);
        SetCurves(op, curve, curve, curve);
        return true;
    }
    case EffectKind::GammaTransfer:
        // feComponentTransfer type="gamma": amplitude * C^exponent + offset.
        PerChannel(e, p::gamma_transfer::kPerChannel, 3, op, [&](uint32_t base) {
            Curve c;
            c.type = Curve::Type::Gamma;
            c.a = e.GetFloat(base);
            c.b = e.GetFloat(base + 1);
            c.c = e.GetFloat(base + 2);
            return c;
        });
        return true;
    case EffectKind::DiscreteTransfer:
    case EffectKind::TableTransfer: {
        const auto type = e.Kind() == EffectKind::DiscreteTransfer ? Curve::Type::Discrete : Curve::Type::Table;
        PerChannel(e, p::transfer_table::kPerChannel, 1, op,
                   [&](uint32_t base) { return TableCurve(type, e.Value(base)); });
        return true;
    }
    case EffectKind::LinearTransfer:
        PerChannel(e, p::linear_transfer::kPerChannel, 2, op,
                   [&](uint32_t base) { return LinearCurve(e.GetFloat(base + 1), e.GetFloat(base)); });
        return true;
    case EffectKind::Posterize: {
        // No published formula: n equal steps over [0, 1] show the n levels k / (n - 1), the
        // discrete transfer of an evenly spaced table.
        Curve curves[3];
        for (uint32_t ch = 0; ch < 3; ++ch) {
            const int n = std::max(2, int(e.GetFloat(ch)));
            curves[ch].type = Curve::Type::Discrete;
            for (int k = 0; k < n; ++k) curves[ch].table.push_back(float(k) / float(n - 1));
        }
        SetCurves(op, curves[0], curves[1], curves[2]);
        return true;
    }
    case EffectKind::Exposure: {
        // No published formula: the exposure value in photographic stops, C * 2^value.
        const Curve curve = LinearCurve(std::exp2(e.GetFloat(p::exposure::kExposureValue)), 0.0f);
        SetCurves(op, curve, curve, curve);
        return true;
    }
    case EffectKind::Invert: {
        // CSS invert(1): 1 - C on each colour channel; alpha is kept.
        const Curve curve = LinearCurve(-1.0f, 1.0f);
        SetCurves(op, curve, curve, curve);
        return true;
    }
    case EffectKind::Saturation: SetMatrix(op, Saturate(e.GetFloat(p::saturation::kSaturation))); return true;
    case EffectKind::HueRotation: SetMatrix(op, HueRotate(e.GetFloat(p::hue_rotation::kAngle))); return true;
    case EffectKind::Grayscale: {
        // CSS grayscale(1): every channel becomes the BT.709 luminance.
        const std::array<float, 4> row{0.2126f, 0.7152f, 0.0722f, 0};
        SetMatrix(op, {row, row, row});
        return true;
    }
    case EffectKind::Sepia: SetMatrix(op, Sepia(e.GetFloat(p::sepia::kIntensity))); return true;
    case EffectKind::TemperatureTint: {
        // No published formula: white-balance gains. Temperature warms (red up, blue down) or
        // cools by up to 30 %; tint moves towards magenta (green down, red and blue up) for
        // positive values and towards green for negative ones, by up to 30 % and 15 %.
        const float t = e.GetFloat(p::temperature_tint::kTemperature);
        const float n = e.GetFloat(p::temperature_tint::kTint);
        SetMatrix(op, Diagonal((1 + 0.3f * t) * (1 + 0.15f * n), 1 - 0.3f * n, (1 - 0.3f * t) * (1 + 0.15f * n)));
        return true;
    }
    default: return false;
    }
}

}  // namespace platform::gfx
