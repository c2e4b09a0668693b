// The pointer drawn into a captured picture: each shape type's rule, placed and clipped at every
// edge, checked pixel by pixel against the rule applied to the picture and the shape.
#include "video/sources/pointer_composition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using vcapture::ClipPointer;
using vcapture::PointerClip;
using vcapture::PointerState;

namespace {

constexpr int kW = 8;
constexpr int kH = 6;
constexpr int kShape = 4;
constexpr uint32_t kDesktop = 0xFF405060;

uint32_t At(const platform::gfx::Surface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.Row(y) + 4 * x, 4);
    return v;
}

platform::gfx::Surface Desktop() {
    platform::gfx::Surface s(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) std::memcpy(s.Row(y) + 4 * x, &kDesktop, 4);
    return s;
}

// A 4 x 4 shape of 32-bit pixels, each one different; every other pixel has a zero top byte
// and one zero colour byte, so both branches of the colour rules are met.
PointerState ColourShape(uint32_t type) {
    PointerState p;
    p.info = {type, kShape, kShape, kShape * 4, 0, 0};
    p.shape.resize(kShape * kShape * 4);
    for (int i = 0; i < kShape * kShape; ++i) {
        const uint32_t v = (i % 2) ? 0x80001020u + uint32_t(i) * 0x010101u : 0x00300040u + uint32_t(i);
        std::memcpy(p.shape.data() + 4 * i, &v, 4);
    }
    return p;
}

// A 4-pixel-wide monochrome pointer, 4 rows of AND mask above 4 rows of XOR mask; the four
// (AND, XOR) pairs each appear in every row.
PointerState MonoShape() {
    PointerState p;
    p.info = {vcapture::kPointerMonochrome, kShape, kShape * 2, 1, 0, 0};
    p.shape = {0b11000000, 0b01100000, 0b00110000, 0b10010000,   // AND
               0b10100000, 0b01010000, 0b10100000, 0b01010000};  // XOR
    return p;
}

uint32_t ShapePixel(const PointerState& p, int sx, int sy) {
    uint32_t v;
    std::memcpy(&v, p.shape.data() + size_t(sy) * p.info.pitch + 4 * size_t(sx), 4);
    return v;
}

bool Bit(const PointerState& p, int sx, int row) { return p.shape[size_t(row) * p.info.pitch + size_t(sx / 8)] & (0x80 >> (sx % 8)); }

uint32_t MonoRule(const PointerState& p, uint32_t desktop, int sx, int sy) {
    const bool andBit = Bit(p, sx, sy), xorBit = Bit(p, sx, sy + kShape);
    return (desktop & (andBit ? 0xFFFFFFFFu : 0xFF000000u)) ^ (xorBit ? 0x00FFFFFFu : 0u);
}

uint32_t MaskedRule(const PointerState& p, uint32_t desktop, int sx, int sy) {
    const uint32_t s = ShapePixel(p, sx, sy);
    return ((s >> 24) ? (desktop ^ s) : s) | 0xFF000000u;
}

uint32_t ColourRule(const PointerState& p, uint32_t desktop, int sx, int sy) {
    const uint32_t s = ShapePixel(p, sx, sy);
    uint32_t out = desktop;
    for (int b = 0; b < 32; b += 8)
        if ((s >> b) & 0xFF) out = (out & ~(0xFFu << b)) | (s & (0xFFu << b));
    return out;
}

TEST(ClipPointer, CutsAtEachEdge) {
    struct Case {
        int x, y;
        PointerClip clip;
    } cases[] = {
        {2, 1, {2, 1, 4, 4, 0, 0}},     // inside
        {-3, 1, {0, 1, 1, 4, 3, 0}},    // beyond the left edge
        {2, -2, {2, 0, 4, 2, 0, 2}},    // beyond the top edge
        {6, 1, {6, 1, 2, 4, 0, 0}},     // beyond the right edge
        {2, 4, {2, 4, 4, 2, 0, 0}},     // beyond the bottom edge
        {-1, -1, {0, 0, 3, 3, 1, 1}},   // the top-left corner
        {-4, 1, {0, 1, 0, 4, 4, 0}},    // wholly left: empty
        {8, 1, {8, 1, 0, 4, 0, 0}},     // wholly right: empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipPointer(c.x, c.y, kShape, kShape, kW, kH), c.clip) << c.x << "," << c.y;
    }
    EXPECT_TRUE(ClipPointer(-4, 1, kShape, kShape, kW, kH).Empty());
    // A pointer larger than the picture is cut at both sides.
    EXPECT_EQ(ClipPointer(-1, -1, 20, 20, kW, kH), (PointerClip{0, 0, kW, kH, 1, 1}));
}

TEST(ComposePointer, EachShapeTypeFollowsItsRuleClippedAtEveryEdge) {
    using Compose = bool (*)(platform::gfx::ImageView, const PointerState&, const PointerClip&);
    using Rule = std::function<uint32_t(const PointerState&, uint32_t, int, int)>;
    struct Type {
        const char* name;
        PointerState pointer;
        Compose compose;
        Rule rule;
    } types[] = {
        {"monochrome", MonoShape(), &vcapture::ComposeMonochrome, MonoRule},
        {"masked colour", ColourShape(vcapture::kPointerMaskedColor), &vcapture::ComposeMaskedColor, MaskedRule},
        {"colour", ColourShape(vcapture::kPointerColor), &vcapture::ComposeColor, ColourRule},
    };
    const int positions[][2] = {{2, 1}, {-2, 1}, {2, -3}, {6, 1}, {2, 4}, {-1, -1}, {7, 5}};
    for (const Type& type : types) {
        for (const auto& pos : positions) {
            platform::gfx::Surface picture = Desktop();
            const PointerClip clip = ClipPointer(pos[0], pos[1], kShape, kShape, kW, kH);
            ASSERT_TRUE(type.compose(picture.View(), type.pointer, clip));
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const int sx = x - pos[0], sy = y - pos[1];
                    const bool under = sx >= 0 && sx < kShape && sy >= 0 && sy < kShape;
                    const uint32_t expected = under ? type.rule(type.pointer, kDesktop, sx, sy) : kDesktop;
                    ASSERT_EQ(At(picture, x, y), expected)
                        << type.name << " at " << pos[0] << "," << pos[1] << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(ComposePointer, RulesOnKnownPixels) {
    platform::gfx::Surface picture = Desktop();
    const PointerState mono = MonoShape();
    vcapture::ComposeMonochrome(picture.View(), mono, ClipPointer(0, 0, kShape, kShape, kW, kH));
    EXPECT_EQ(At(picture, 0, 0), 0xFFBFAF9Fu);  // AND 1, XOR 1: the desktop inverted
    EXPECT_EQ(At(picture, 1, 0), 0xFF405060u);  // AND 1, XOR 0: the desktop
    EXPECT_EQ(At(picture, 2, 0), 0xFFFFFFFFu);  // AND 0, XOR 1: white
    EXPECT_EQ(At(picture, 3, 0), 0xFF000000u);  // AND 0, XOR 0: black

    picture = Desktop();
    PointerState colour = ColourShape(vcapture::kPointerColor);
    const uint32_t pixel = 0x00FF0000u;  // only red is set: red replaced, the rest kept
    std::memcpy(colour.shape.data(), &pixel, 4);
    vcapture::ComposeColor(picture.View(), colour, ClipPointer(0, 0, kShape, kShape, kW, kH));
    EXPECT_EQ(At(picture, 0, 0), 0xFFFF5060u);
}

// The capture marks its picture opaque by looking at the pointer's pixels alone: a colour shape
// with translucent alpha leaves them translucent, one whose alpha is 0 or 255 does not.
TEST(ComposePointer, ClipOpaqueSeesTheAlphaAColourShapeLeaves) {
    struct Case {
        uint32_t alpha;  // top byte of every shape pixel
        int x, y;        // the pointer's place; partly outside at the edges
        bool opaque;
    };
    for (const Case& c : {Case{0x80, 0, 0, false}, Case{0x80, kW - 2, kH - 2, false}, Case{0x80, -3, -3, false},
                          Case{0xFF, 2, 1, true}, Case{0x00, 2, 1, true}, Case{0x01, kW - 1, 0, false}}) {
        PointerState colour = ColourShape(vcapture::kPointerColor);
        for (size_t i = 3; i < colour.shape.size(); i += 4) colour.shape[i] = uint8_t(c.alpha);
        platform::gfx::Surface picture = Desktop();
        const PointerClip clip = ClipPointer(c.x, c.y, kShape, kShape, kW, kH);
        ASSERT_TRUE(vcapture::ComposeColor(picture.View(), colour, clip));
        EXPECT_EQ(vcapture::ClipOpaque(picture.View(), clip), c.opaque) << c.alpha << " at " << c.x << "," << c.y;
    }
    // The other rules keep the desktop's alpha.
    platform::gfx::Surface picture = Desktop();
    const PointerClip clip = ClipPointer(0, 0, kShape, kShape, kW, kH);
    vcapture::ComposeMonochrome(picture.View(), MonoShape(), clip);
    vcapture::ComposeMaskedColor(picture.View(), ColourShape(vcapture::kPointerMaskedColor), clip);
    EXPECT_TRUE(vcapture::ClipOpaque(picture.View(), clip));
}

TEST(ComposePointer, ShapeSmallerThanItsInformationDrawsNothing) {
    for (PointerState p : {MonoShape(), ColourShape(vcapture::kPointerColor), ColourShape(vcapture::kPointerMaskedColor)}) {
        p.shape.resize(p.shape.size() - 1);
        platform::gfx::Surface picture = Desktop();
        const PointerClip clip = ClipPointer(0, 0, kShape, kShape, kW, kH);
        const bool drawn = p.info.type == vcapture::kPointerMonochrome ? vcapture::ComposeMonochrome(picture.View(), p, clip)
                           : p.info.type == vcapture::kPointerColor ? vcapture::ComposeColor(picture.View(), p, clip)
                                                                    : vcapture::ComposeMaskedColor(picture.View(), p, clip);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(At(picture, 0, 0), kDesktop);
    }
}

}  // namespace
