#pragma once
// The per-pixel colour effects as two kinds of operation on straight-alpha colour in [0, 1]:
// per-channel curves and 3x4 colour matrices. Both clamp their results to [0, 1], as the
// W3C Filter Effects primitives feComponentTransfer and feColorMatrix do.
#include <array>
#include <vector>

#include "platform/gfx/effect.h"

namespace platform::gfx {

// One channel's transfer function.
struct Curve {
    enum class Type { Identity, Gamma, Linear, Discrete, Table, Contrast };
    Type type = Type::Identity;
    // gamma: amplitude, exponent, offset; linear: slope, intercept; contrast: a = strength in
    // [-1, 1], the slope at mid-grey being 1 + a
    float a = 1, b = 1, c = 0;
    std::vector<float> table;   // discrete and table transfer

    float Eval(float x) const;  // result clamped to [0, 1]
};

struct ColorOp {
    enum class Type { Curves, Matrix };
    Type type = Type::Curves;
    std::array<Curve, 3> curves;  // red, green, blue
    // Rows give red, green, blue; columns weigh red, green, blue, then add the offset.
    std::array<std::array<float, 4>, 3> matrix{};
};

// The effect's kernel as a colour operation; false for kinds that are not per-pixel colour
// operations (vignette, blurs, ...).
bool BuildColorOp(const Effect& effect, ColorOp& op);

}  // namespace platform::gfx
