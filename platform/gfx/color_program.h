#pragma once
// A run of colour operations fused into one pass over the picture. Adjacent matrices are
// multiplied into one (no clamp between them, as when the platform links its per-pixel shaders);
// curves in front of a matrix are folded into its input tables, so each matrix costs nine table
// look-ups per pixel and every run ends in one 8-bit look-up table per channel. Matrix results
// are clamped and rounded to 8 bits where a further stage follows.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/color_ops.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

class ColorProgram {
public:
    // Reuses the memory of the previous build.
    void Build(std::span<const ColorOp> ops);
    // Premultiplied pixels are unpremultiplied around the operations; alpha is kept and fully
    // transparent pixels stay as they are.
    void Run(ImageView image) const;
    bool IsIdentity() const { return matrices_.empty() && identityLut_; }

private:
    static constexpr int kShift = 16;
    // Four 32-bit lanes: the red, green and blue contributions of one input value, and padding.
    typedef int32_t Lanes __attribute__((vector_size(16)));
    struct MatrixStage {
        std::array<std::array<Lanes, 256>, 3> table;  // [input channel][value] -> outputs
        Lanes offset;
    };
    void AddMatrix(std::span<const ColorOp* const> curves, const std::array<std::array<float, 4>, 3>& m);
    void RunRows(ImageView image, int y0, int y1) const;
    // Red, green, blue of one unpremultiplied pixel through every stage.
    void Transform(int rgb[3]) const;

    std::vector<MatrixStage> matrices_;
    std::array<std::array<uint8_t, 256>, 3> lut_{};  // final per-channel table: red, green, blue
    bool identityLut_ = true;
    std::vector<const ColorOp*> pending_;
};

}  // namespace platform::gfx
