/*
 * Turns a list of colour operations into look-up tables and runs them over the rows of a BGRA
 * picture. Build folds curves and matrices into matrices_ and the closing lut_; Run hands bands of
 * rows to RunRows, which sends each pixel that is not fully transparent through Transform. Before
 * a first Build the program is the identity and Run does nothing. Run does not read the operations
 * again, so they need to live only as long as the Build call.
 */
#include "platform/gfx/color_program.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/parallel.h"
#include "platform/gfx/pixel_ops.h"

namespace platform::gfx {
namespace {

using Matrix = std::array<std::array<float, 4>, 3>;

// a after b: (a * b)(x) = a(b(x)).
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The offset of a passes through unweighted: with a = 2x + 0.1 and b = 3x + 0.2 the
            // product is 6x + 0.5.
            float v = j == 3 ? a[size_t(i)][3] : 0.0f;
            for (int k = 0; k < 3; ++k) v += a[size_t(i)][size_t(k)] * b[size_t(k)][size_t(j)];
            r[size_t(i)][size_t(j)] = v;
        }
    }
    return r;
}

// Channel ch of the curves in order, for an 8-bit input value, as a float in [0, 1].
float EvalCurves(std::span<const ColorOp* const> curves, int ch, int value) {
    float x = float(value) / 255.0f;
    // The value stays a float from curve to curve, so a chain of curves is rounded only once, by
    // the caller. An empty span gives value / 255.
    for (const ColorOp* op : curves) x = op->curves[size_t(ch)].Eval(x);
    return x;
}

struct Tables {
    // Unpremultiply: round(c * 255 / a); premultiply: round(c * a / 255).
    std::array<std::array<uint8_t, 256>, 256> unpremultiply;
    std::array<std::array<uint8_t, 256>, 256> premultiply;
    Tables() {
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                // Row 0 is filled with zeros to avoid a division by zero, and the min caps colours
                // that exceed their alpha. Example: 64 at alpha 128 gives (16320 + 64) / 128 =
                // 128, which premultiply takes back to 64.
                unpremultiply[size_t(a)][size_t(c)] = a == 0 ? 0 : uint8_t(std::min(255, (c * 255 + a / 2) / a));
                premultiply[size_t(a)][size_t(c)] = uint8_t(detail::Div255(uint32_t(c * a)));
            }
    }
};
const Tables& AlphaTables() {
    // A function-local static is built once even when several threads arrive here together.
    static const Tables tables;
    return tables;
}

}  // namespace

void ColorProgram::AddMatrix(std::span<const ColorOp* const> curves, const Matrix& m) {
    MatrixStage& s = matrices_.emplace_back();
    constexpr float scale = 255.0f * float(1 << kShift);
    for (int j = 0; j < 3; ++j) {
        for (int v = 0; v < 256; ++v) {
            const float x = EvalCurves(curves, j, v);
            for (int k = 0; k < 3; ++k) {
                // Entries are bounded so that three of them and the offset cannot overflow.
                const float w = std::clamp(m[size_t(k)][size_t(j)], -32.0f, 32.0f);
                // The largest entry is 32 * 255 * 65536 = 534773760; three of these, an equal
                // offset and the rounding half stay just below 2^31.
                s.table[size_t(j)][size_t(v)][k] = int32_t(std::lround(w * x * scale));
            }
        }
    }
    for (int j = 0; j < 3; ++j)
        for (int v = 0; v < 256; ++v) s.table[size_t(j)][size_t(v)][3] = 0;
    s.offset = Lanes{0, 0, 0, 0};
    // The added half makes the plain right shift in Transform round to nearest.
    for (int k = 0; k < 3; ++k)
        s.offset[k] = int32_t(std::lround(std::clamp(m[size_t(k)][3], -32.0f, 32.0f) * scale)) + (1 << (kShift - 1));
}

// Example: curve 1, matrix 1, matrix 2, curve 2, matrix 3, curve 3 becomes one stage of curve 1
// with matrix 2 * matrix 1, one stage of curve 2 with matrix 3, and curve 3 in lut_.
void ColorProgram::Build(std::span<const ColorOp> ops) {
    matrices_.clear();
    pending_.clear();
    Matrix fused{};
    bool haveMatrix = false;
    size_t curvesBefore = 0;  // pending_ entries that feed the fused matrix
    for (const ColorOp& op : ops) {
        if (op.type == ColorOp::Type::Matrix) {
            if (haveMatrix && pending_.size() > curvesBefore) {
                // Curves between two matrices: close the first stage, its curves stay behind.
                AddMatrix(std::span(pending_).first(curvesBefore), fused);
                pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(curvesBefore));
                haveMatrix = false;
            }
            // The later matrix is the left factor, because Multiply applies its right factor
            // first.
            fused = haveMatrix ? Multiply(op.matrix, fused) : op.matrix;
            if (!haveMatrix) curvesBefore = pending_.size();
            haveMatrix = true;
        } else {
            pending_.push_back(&op);
        }
    }
    if (haveMatrix) {
        AddMatrix(std::span(pending_).first(curvesBefore), fused);
        pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(curvesBefore));
    }
    identityLut_ = true;
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) {
            const auto out = uint8_t(std::lround(EvalCurves(pending_, ch, v) * 255.0f));
            lut_[size_t(ch)][size_t(v)] = out;
            identityLut_ = identityLut_ && out == v;
        }
}

inline void ColorProgram::Transform(int rgb[3]) const {
    const Lanes zero{0, 0, 0, 0};
    const Lanes top{255, 255, 255, 255};
    for (const MatrixStage& s : matrices_) {
        Lanes sum = s.table[0][size_t(rgb[0])] + s.table[1][size_t(rgb[1])] + s.table[2][size_t(rgb[2])] + s.offset;
        sum = sum >> kShift;
        // Comparing vectors gives a mask per lane and ?: selects by it. The clamp also keeps each
        // result a valid index into the next table.
        sum = sum < zero ? zero : sum;
        sum = sum > top ? top : sum;
        rgb[0] = sum[0];
        rgb[1] = sum[1];
        rgb[2] = sum[2];
    }
    for (size_t ch = 0; ch < 3; ++ch) rgb[ch] = lut_[ch][size_t(rgb[ch])];
}

void ColorProgram::RunRows(ImageView image, int y0, int y1) const {
    const Tables& alpha = AlphaTables();
    constexpr int kChunk = 64;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = image.Row(y);
        for (int x0 = 0; x0 < image.width; x0 += kChunk) {
            const int n = std::min(kChunk, image.width - x0);
            uint8_t* p = row + 4 * x0;
            // A chunk with an odd pixel count takes the general loop, which gives the same result
            // for opaque pixels since alpha 255 skips both alpha tables.
            if (n % 2 == 0 && detail::ChunkOpaque(p, n)) {
                // Opaque pixels need no alpha handling.
                for (int i = 0; i < n; ++i, p += 4) {
                    int rgb[3] = {p[2], p[1], p[0]};
                    Transform(rgb);
                    p[2] = uint8_t(rgb[0]);
                    p[1] = uint8_t(rgb[1]);
                    p[0] = uint8_t(rgb[2]);
                }
                continue;
            }
            for (int i = 0; i < n; ++i, p += 4) {
                const unsigned a = p[3];
                if (a == 0) continue;
                int rgb[3] = {p[2], p[1], p[0]};
                if (a != 255)
                    for (int& c : rgb) c = alpha.unpremultiply[a][size_t(c)];
                Transform(rgb);
                if (a != 255)
                    for (int& c : rgb) c = alpha.premultiply[a][size_t(c)];
                p[2] = uint8_t(rgb[0]);
                p[1] = uint8_t(rgb[1]);
                p[0] = uint8_t(rgb[2]);
            }
        }
    }
}

void ColorProgram::Run(ImageView image) const {
    if (image.Empty() || IsIdentity()) return;
    ParallelRows(image.height, [&](int y0, int y1) { RunRows(image, y0, y1); });
}

}  // namespace platform::gfx
