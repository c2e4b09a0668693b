/*
 * Turns whole-number settings into the parameters of platform image effects. The constructors give
 * the base a name, an effect kind, an id and a category, then register properties as name,
 * default, minimum and maximum. Registration order matters, because applyProperties reads the
 * values back by index and converts them to the units the effect expects. Nothing is written while
 * no effect object exists. Grayscale and Invert have no properties and so depend on the enabled
 * flag, while Turbulence also owns a second effect object that feeds its displacement map.
 */
#include "video/compositor/effects/artistic_effects.h"

#include <array>
#include <cstdint>

namespace vcapture {

namespace gfx = platform::gfx;
namespace p = platform::gfx::props;
using gfx::EffectKind;

namespace {

// Entry i of an n-entry table packed into value: byte n - 1 - i counted from the lowest, in
// hundredths (0.00 .. 2.55).
template <size_t N>
std::array<float, N> UnpackTable(int32_t value) {
    // N can be at most 4: the first entry is shifted down by 8 * (N - 1) bits, and a fifth entry
    // would need a shift of 32, which is undefined for a 32-bit value. With N = 3, 0x0A1E50 gives
    // 0.10, 0.30 and 0.80.
    std::array<float, N> table{};
    const auto bits = uint32_t(value);
    for (size_t i = 0; i < N; ++i) table[i] = float((bits >> (8 * (N - 1 - i))) & 0xFF) / 100.0f;
    return table;
}

// Reads the first three properties as red, green and blue, so props must hold at least three
// entries in that order. N has to match the entry count the values were packed for.
template <size_t N>
void WriteTables(gfx::Effect* fx, const std::vector<EffectProperty>& props) {
    namespace t = p::transfer_table;
    const uint32_t slots[3] = {t::kRedTable, t::kGreenTable, t::kBlueTable};
    for (size_t ch = 0; ch < 3; ++ch) {
        const auto table = UnpackTable<N>(props[ch].value);
        fx->SetValue(slots[ch], table);
    }
}

// Bytes 255, 0, 50, 100 and 255, 255, 0, 100 from the most significant.
constexpr int32_t kDiscreteDefault = int32_t(0xFF003264u);
constexpr int32_t kTableDefault = int32_t(0xFFFF0064u);

}  // namespace

CD2DEffectDiscreteTransfer::CD2DEffectDiscreteTransfer()
    : CD2DEffect("Discrete Transfer", EffectKind::DiscreteTransfer, "{55A61F08-8FB0-4F27-A7A5-BD0151963788}",
                 kCategoryArtistic) {
    // Only three entries are unpacked, so the top byte of the default is ignored and the others
    // give 0, 0.5 and 1.
    for (const char* name : {"Red", "Green", "Blue"}) addProperty({name, kDiscreteDefault, 0, 100});
}

void CD2DEffectDiscreteTransfer::applyProperties() {
    if (gfx::Effect* fx = getEffectObject()) WriteTables<3>(fx, getProperties());
}

CD2DEffectLinearTransfer::CD2DEffectLinearTransfer()
    : CD2DEffect("Linear Transfer", EffectKind::LinearTransfer, "{57742971-3DE5-4A78-B4BF-8541BDBD7ABB}",
                 kCategoryArtistic) {
    for (const char* name :
         {"Red Intercept", "Red Slope", "Green Intercept", "Green Slope", "Blue Intercept", "Blue Slope"})
        addProperty({name, 100, 0, 200});
}

void CD2DEffectLinearTransfer::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    namespace l = p::linear_transfer;
    // Properties come in pairs, so channel ch owns index 2 * ch (intercept) and 2 * ch + 1
    // (slope). Stored 100 means intercept 0 and slope 1, which leaves the channel unchanged; 150
    // and 50 mean intercept 0.5 and slope 0.5.
    for (uint32_t ch = 0; ch < 3; ++ch) {
        fx->SetFloat(ch * l::kPerChannel + l::kRedYIntercept, (valueOf(2 * ch) - 100.0f) / 100.0f);
        fx->SetFloat(ch * l::kPerChannel + l::kRedSlope, valueOf(2 * ch + 1) / 100.0f);
    }
}

CD2DEffectTableTransfer::CD2DEffectTableTransfer()
    : CD2DEffect("Table Transfer", EffectKind::TableTransfer, "{28975EB4-9A29-48C3-BF97-A09A14B1F751}",
                 kCategoryArtistic) {
    // Two entries are unpacked, here 0 and 1: a straight line that maps each channel value to
    // itself.
    for (const char* name : {"Red", "Green", "Blue"}) addProperty({name, kTableDefault, 0, 100});
}

void CD2DEffectTableTransfer::applyProperties() {
    if (gfx::Effect* fx = getEffectObject()) WriteTables<2>(fx, getProperties());
}

CD2DEffectHueRotation::CD2DEffectHueRotation()
    : CD2DEffect("Hue Rotation", EffectKind::HueRotation, "{A3E76EDE-BB54-4D40-A4A2-6221A2211E32}",
                 kCategoryArtistic) {
    addProperty({"Angle", 0, 0, 360});
}

void CD2DEffectHueRotation::applyProperties() {
    if (gfx::Effect* fx = getEffectObject()) fx->SetFloat(p::hue_rotation::kAngle, valueOf(0));
}

CD2DEffectMorphology::CD2DEffectMorphology()
    : CD2DEffect("Morphology", EffectKind::Morphology, "{A4E3E88D-67E8-4DFC-9F71-C6266F7C5975}", kCategoryArtistic) {
    addProperty({"Width", 0, 0, 99});
    addProperty({"Height", 0, 0, 99});
}

// The stored sizes start at 0 but a window needs at least one pixel, so 1 is added: 0..99 becomes
// 1..100. The mode is fixed to erosion and is not a property.
void CD2DEffectMorphology::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    namespace m = p::morphology;
    fx->SetFloat(m::kMode, m::kErode);
    fx->SetUInt(m::kWidth, uint32_t(getProperties()[0].value + 1));
    fx->SetUInt(m::kHeight, uint32_t(getProperties()[1].value + 1));
}

CD2DEffectPosterize::CD2DEffectPosterize()
    : CD2DEffect("Posterize", EffectKind::Posterize, "{64209FDE-6C3F-4EAD-A6F4-92E748EB9424}", kCategoryArtistic) {
    for (const char* name : {"Red steps", "Green steps", "Blue steps"}) addProperty({name, 0, 0, 15});
}

// Stored 1..15 asks for 2..16 levels. Adding ch to the red slot relies on the green and blue
// counts following it directly.
void CD2DEffectPosterize::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    // A count of 1 (a channel left at 0) is refused and keeps the channel's previous count.
    for (uint32_t ch = 0; ch < 3; ++ch)
        fx->SetUInt(p::posterize::kRedValueCount + ch, uint32_t(getProperties()[ch].value + 1));
}

CD2DEffectGrayscale::CD2DEffectGrayscale()
    : CD2DEffect("Grayscale", EffectKind::Grayscale, "{7D31CDD8-D585-40EA-981F-D18B66EBAD19}", kCategoryArtistic) {}

CD2DEffectInvert::CD2DEffectInvert()
    : CD2DEffect("Invert", EffectKind::Invert, "{B5BF7232-9A0A-4C76-BA9D-8442F3B12151}", kCategoryArtistic) {}

CD2DEffectSepia::CD2DEffectSepia() : CD2DEffect("Sepia", EffectKind::Sepia, "", kCategoryArtistic) {
    addProperty({"Intensity", 50, 0, 100});
}

void CD2DEffectSepia::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    // The default 50 becomes 0.5. The inherited isEnabled compares with that default, so a value
    // of 0 counts as a change too.
    fx->SetFloat(p::sepia::kIntensity, valueOf(0) / 100.0f);
    fx->SetFloat(p::sepia::kAlphaMode, p::sepia::kPremultiplied);
}

CD2DEffectVignette::CD2DEffectVignette()
    : CD2DEffect("Vignette", EffectKind::Vignette, "{6090A057-52C7-4156-85D6-893621054125}", kCategoryFrames) {
    addProperty({"Transition Size", 0, 0, 100});
    addProperty({"Strength", 0, 0, 100});
}

void CD2DEffectVignette::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    fx->SetFloat(p::vignette::kTransitionSize, valueOf(0) / 100.0f);
    fx->SetFloat(p::vignette::kStrength, valueOf(1) / 100.0f);
}

CD2DEffectTurbulence::CD2DEffectTurbulence()
    : CD2DEffect("Turbulence", EffectKind::DisplacementMap, "{B265367A-1F8B-444A-B0F0-C7742A46BE31}",
                 kCategoryArtistic) {
    addProperty({"Amount", 0, 0, 100});
}

// The displacement map lives in the base class and is destroyed after this body, so its second
// input is disconnected before the noise source it points to goes away.
CD2DEffectTurbulence::~CD2DEffectTurbulence() {
    if (gfx::Effect* fx = getEffectObject()) fx->SetInputEffect(1, nullptr);
    turbulence_.reset();
}

void CD2DEffectTurbulence::applyProperties() {
    gfx::Effect* fx = getEffectObject();
    if (fx == nullptr) return;
    // The noise source is created on the first call that has a context. If creation fails, the
    // method returns before touching the map, and the next call tries again.
    if (turbulence_ == nullptr) {
        gfx::DeviceContext* context = getDeviceContext();
        if (context == nullptr) return;
        turbulence_ = context->CreateEffect(EffectKind::Turbulence);
        if (turbulence_ == nullptr) return;
    }
    fx->SetFloat(p::displacement_map::kScale, valueOf(0));
    // The size is read on every call, so a changed target size reaches the noise source the next
    // time properties are applied.
    const gfx::SizeI size = getDeviceContext()->TargetSize();
    turbulence_->SetVector2(p::turbulence::kSize, float(size.width), float(size.height));
    fx->SetInputEffect(1, turbulence_.get());
}

}  // namespace vcapture
