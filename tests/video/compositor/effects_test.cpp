/*
 * Checks the effect classes against one table of expected identities, properties and kinds, then
 * checks how their values reach the drawing code. Catalogue() supplies a factory for each effect,
 * which three tests walk from end to end; the mapping test builds its own cases. Data runs from an
 * integer property, set through Value(), by way of applyProperties() into the effect object that
 * createEffectObject() made on a context, and from there through the context's chain into the
 * pixels. So the object has to exist before applyProperties() can have an effect, and
 * applyProperties() has to run before the chain. The collection tests cover bypass and restore
 * separately.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "video/compositor/effects/artistic_effects.h"
#include "video/compositor/effects/color_effects.h"
#include "video/compositor/effects/layer_effects.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/effects/video_effects.h"

using namespace vcapture;
namespace gfx = platform::gfx;
namespace p = gfx::props;
using Kind = gfx::EffectKind;

namespace {

using Factory = std::function<std::unique_ptr<CD2DEffect>()>;
// Wraps the construction in a callable, so a table row holds no effect itself and each call yields
// a fresh one at its defaults. Tests that change values therefore can't disturb one another.
template <class T>
Factory Make() {
    return [] { return std::make_unique<T>(); };
}

// The default is compared with both the current value and the stored default of a new effect. It
// need not lie between minimum and maximum: the rows of Discrete Transfer and Table Transfer have
// negative defaults beside limits of 0 and 100.
struct PropertySpec {
    const char* name;
    int32_t defaultValue, minimum, maximum;
};

// One expected effect. The order of the properties counts, because they are compared by index with
// those of the real effect. The kind is no unique key: Color Balance and Gamma share
// GammaTransfer, and Skin Smoother, Flip and Mirror carry the same kind as Contrast.
struct CatalogueEntry {
    Factory make;
    const char* name;
    int32_t category;
    const char* idText;
    Kind kind;
    std::vector<PropertySpec> properties;
};

// The table is built on the first call and shared by the tests after that. Contrast has to stay
// the first row, since the pixel test below edits effects[0] and expects contrast results. A new
// effect that alters the picture at its defaults must also be named in the notIdentity set of the
// last test.
const std::vector<CatalogueEntry>& Catalogue() {
    static const std::vector<CatalogueEntry> entries = {
        {Make<CD2DEffectContrast>(), "Contrast", 1, "{DF4D1795-C123-4727-A581-729481B84253}", Kind::Contrast, {{"Amount", 50, 0, 100}}},
        {Make<CD2DEffectBrightness>(), "Brightness", 1, "{7FE34F42-F5F8-4F02-BC36-67233A3C28A0}", Kind::Brightness, {{"Amount", 100, 0, 200}}},
        {Make<CD2DEffectColor>(), "Color Balance", 1, "{84C50DF4-237B-4F9D-801B-D2930C58341B}", Kind::GammaTransfer,
         {{"Red", 0, -100, 100}, {"Green", 0, -100, 100}, {"Blue", 0, -100, 100}}},
        {Make<CD2DEffectSaturation>(), "Saturation", 1, "{7C5AD793-CF65-4F2B-A0F0-86E14EF5829B}", Kind::Saturation, {{"Amount", 100, 0, 200}}},
        {Make<CD2DEffectSharpen>(), "Sharpen", 3, "{EFC53A17-50A3-40A5-A8AD-D6DA75F77964}", Kind::Sharpen, {{"Amount", 0, 0, 100}}},
        {Make<CD2DEffectBlur>(), "Blur", 3, "{E8DCF70A-BC18-49DD-B5B5-F07634C3566B}", Kind::GaussianBlur, {{"Amount", 0, 0, 20}}},
        {Make<CD2DEffectGamma>(), "Gamma", 1, "{E4C8A130-ACB7-4F09-9C06-9D828170F91D}", Kind::GammaTransfer, {{"Gamma", 100, 0, 200}}},
        {Make<CD2DEffectDiscreteTransfer>(), "Discrete Transfer", 4, "{55A61F08-8FB0-4F27-A7A5-BD0151963788}", Kind::DiscreteTransfer,
         {{"Red", -16764316, 0, 100}, {"Green", -16764316, 0, 100}, {"Blue", -16764316, 0, 100}}},
        {Make<CD2DEffectLinearTransfer>(), "Linear Transfer", 4, "{57742971-3DE5-4A78-B4BF-8541BDBD7ABB}", Kind::LinearTransfer,
         {{"Red Intercept", 100, 0, 200}, {"Red Slope", 100, 0, 200}, {"Green Intercept", 100, 0, 200},
          {"Green Slope", 100, 0, 200}, {"Blue Intercept", 100, 0, 200}, {"Blue Slope", 100, 0, 200}}},
        {Make<CD2DEffectTableTransfer>(), "Table Transfer", 4, "{28975EB4-9A29-48C3-BF97-A09A14B1F751}", Kind::TableTransfer,
         {{"Red", -65436, 0, 100}, {"Green", -65436, 0, 100}, {"Blue", -65436, 0, 100}}},
        {Make<CD2DEffectHueRotation>(), "Hue Rotation", 4, "{A3E76EDE-BB54-4D40-A4A2-6221A2211E32}", Kind::HueRotation, {{"Angle", 0, 0, 360}}},
        {Make<CD2DEffectDirectionalBlur>(), "Directional Blur", 3, "{62F22768-DF8B-44AC-8B06-EE34807847BD}", Kind::DirectionalBlur,
         {{"Radius", 0, 0, 20}, {"Angle", 0, 0, 180}}},
        {Make<CD2DEffectMorphology>(), "Morphology", 4, "{A4E3E88D-67E8-4DFC-9F71-C6266F7C5975}", Kind::Morphology,
         {{"Width", 0, 0, 99}, {"Height", 0, 0, 99}}},
        {Make<CD2DEffectPosterize>(), "Posterize", 4, "{64209FDE-6C3F-4EAD-A6F4-92E748EB9424}", Kind::Posterize,
         {{"Red steps", 0, 0, 15}, {"Green steps", 0, 0, 15}, {"Blue steps", 0, 0, 15}}},
        {Make<CD2DEffectExposure>(), "Exposure", 1, "{34C4773A-FB9A-4E07-AF37-9519CCDB0843}", Kind::Exposure, {{"Exposure", 0, -200, 200}}},
        {Make<CD2DEffectGrayscale>(), "Grayscale", 4, "{7D31CDD8-D585-40EA-981F-D18B66EBAD19}", Kind::Grayscale, {}},
        {Make<CD2DEffectHighlightsAndShadows>(), "Highlights & Shadows", 1, "{CC0ADFD3-A5D5-4489-8B56-E852968A43C6}",
         Kind::HighlightsShadows, {{"Highlights", 0, -100, 100}, {"Shadows", 0, -100, 100}, {"Radius", 15, 0, 100}, {"Clarity", 0, -100, 100}}},
        {Make<CD2DEffectInvert>(), "Invert", 4, "{B5BF7232-9A0A-4C76-BA9D-8442F3B12151}", Kind::Invert, {}},
        {Make<CD2DEffectSepia>(), "Sepia", 4, "", Kind::Sepia, {{"Intensity", 50, 0, 100}}},
        {Make<CD2DEffectTemperatureAndTint>(), "Temperature & Tint", 1, "{CE3D6EF7-3EB3-43B9-B384-A215966EDC8C}", Kind::TemperatureTint,
         {{"Temperature", 0, -100, 100}, {"Tint amount", 0, -100, 100}}},
        {Make<CD2DEffectVignette>(), "Vignette", 6, "{6090A057-52C7-4156-85D6-893621054125}", Kind::Vignette,
         {{"Transition Size", 0, 0, 100}, {"Strength", 0, 0, 100}}},
        {Make<CD2DEffectTurbulence>(), "Turbulence", 4, "{B265367A-1F8B-444A-B0F0-C7742A46BE31}", Kind::DisplacementMap, {{"Amount", 0, 0, 100}}},
        {Make<CD2DEffectSkinBlur>(), "Skin Smoother", 3, "{CD608611-7A92-423D-ADAB-0DFF4F67D4B3}", Kind::Contrast, {{"Radius", 0, 0, 10}}},
        {Make<CD2DEffectFlip>(), "Flip", 0, "{4DA7D9D3-DD54-4571-8C6C-0EFE0FD9A5CC}", Kind::Contrast, {}},
        {Make<CD2DEffectMirror>(), "Mirror", 0, "{6D3B8211-BB42-4730-82A7-6B29243E89C3}", Kind::Contrast, {}},
    };
    return entries;
}

// A device context over a picture of the given size, as a canvas would hold it.
struct Canvas {
    // Declared before the context so that it is built first and destroyed last; the context is
    // given a view of this surface in the constructor.
    gfx::Surface target;
    gfx::DeviceContext context;
    Canvas(int w, int h) : target(w, h) { context.SetTarget(target.View()); }
};

// Returns a reference to the effect's own value, so assigning to the result edits the effect
// directly. The name has to match exactly, including case.
int32_t& Value(CD2DEffect& e, const char* name) {
    for (EffectProperty& prop : e.getProperties())
        if (prop.name == name) return prop.value;
    // This marks the test as failed but doesn't stop it, so a reference still has to be returned.
    // The static gives the caller something valid to write to.
    ADD_FAILURE() << "no property " << name;
    static int32_t dummy;
    return dummy;
}

// Packs four bytes with b3 highest, the form in which the transfer effects keep a small table in
// one integer property. Bytes(0, 0, 50, 100) is 50 * 256 + 100 = 12900. The shifts are done
// unsigned so that a b3 of 128 or more doesn't overflow a signed int.
int32_t Bytes(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0) {
    return int32_t(uint32_t(b3) << 24 | uint32_t(b2) << 16 | uint32_t(b1) << 8 | b0);
}

}  // namespace

// Walks the whole table with new effects that have no effect object, so this part needs no canvas.
TEST(EffectCatalogue, ClassesCarryTheirIdentityAndProperties) {
    for (const CatalogueEntry& c : Catalogue()) {
        auto e = c.make();
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(e->getName(), c.name);
        EXPECT_EQ(e->getCategory(), c.category);
        EXPECT_EQ(e->getIdText(), c.idText);
        EXPECT_EQ(e->getEffectKind(), c.kind);
        // Has to be an ASSERT: the loop below indexes the effect's properties by the table's
        // count. A mismatch ends the whole test, so later rows go unchecked in that run.
        ASSERT_EQ(e->getPropertyCount(), int32_t(c.properties.size()));
        for (size_t i = 0; i < c.properties.size(); ++i) {
            const EffectProperty& prop = e->getProperties()[i];
            EXPECT_EQ(prop.name, c.properties[i].name);
            EXPECT_EQ(prop.type, EffectProperty::kInteger);
            EXPECT_EQ(prop.value, c.properties[i].defaultValue);
            EXPECT_EQ(prop.defaultValue, c.properties[i].defaultValue);
            EXPECT_EQ(prop.minimum, c.properties[i].minimum);
            EXPECT_EQ(prop.maximum, c.properties[i].maximum);
            EXPECT_EQ(prop.step, 1);
            EXPECT_TRUE(prop.text.empty() && prop.items.empty());
        }
        // Fresh effects are not enabled, and their mapping without an effect object does nothing.
        EXPECT_FALSE(e->isEnabled());
        e->applyProperties();
        EXPECT_EQ(e->getEffectObject(), nullptr);
        EXPECT_FALSE(e->renderPreview(4, 4, nullptr, "x"));
    }
}

// With properties, an effect counts as enabled when a value differs from its default; without any,
// its flag decides. Skin Smoother is the exception shown here, staying disabled even with a
// changed radius.
TEST(EffectCatalogue, EnabledRule) {
    CD2DEffectContrast contrast;
    // One step from the default of 50 is enough.
    Value(contrast, "Amount") = 51;
    EXPECT_TRUE(contrast.isEnabled());
    contrast.setEnabled(false);
    EXPECT_TRUE(contrast.isEnabled());  // the flag plays no part
    Value(contrast, "Amount") = 50;
    contrast.setEnabled(true);
    EXPECT_FALSE(contrast.isEnabled());

    CD2DEffectGrayscale gray;
    gray.setEnabled(true);
    EXPECT_TRUE(gray.isEnabled());

    // Discrete Transfer: another value giving the same table still counts as changed.
    CD2DEffectDiscreteTransfer discrete;
    // The integer is 12900 while the default is another number, and the rule compares the
    // integers, not the tables they unpack to. The "discrete same table" case below shows the
    // resulting table.
    Value(discrete, "Red") = Bytes(0, 0, 50, 100);
    EXPECT_TRUE(discrete.isEnabled());

    CD2DEffectSkinBlur skin;
    Value(skin, "Radius") = 5;
    EXPECT_FALSE(skin.isEnabled());

    CD2DEffectBlur blur;
    Value(blur, "Amount") = 5;
    EXPECT_TRUE(blur.isEnabled());
}

// Shows what assign() takes over and what it leaves: the name and the attached parameters come
// from the other effect, while the id text, category and property values stay.
TEST(EffectCatalogue, EqualityAndAssignment) {
    CD2DEffectBlur blur;
    CD2DEffectContrast other;
    EXPECT_TRUE(blur.isEqual(blur));
    EXPECT_FALSE(blur.isEqual(other));

    // Matches Blur in category and, apart from case, in name, but has another kind, id text and
    // property range, so the two must not be equal.
    struct Upper : CD2DEffect {
        Upper() : CD2DEffect("BLUR", Kind::Contrast, "{X}", 3) { addProperty({"Amount", 1, 0, 2}); }
        void applyProperties() override {}
    } upper;
    EXPECT_FALSE(blur.isEqual(upper));

    capture::IParam position("Amount_position");
    position.setInt(7);
    // Attached to the source effect, so that finding it on blur afterwards proves that assign()
    // carried it across.
    other.setParam(position);
    Value(other, "Amount") = 80;
    blur.assign(other);
    EXPECT_STREQ(blur.getName(), "Contrast");
    EXPECT_EQ(blur.getIdText(), "{E8DCF70A-BC18-49DD-B5B5-F07634C3566B}");
    EXPECT_EQ(blur.getCategory(), 3);
    // Both effects have an "Amount", so the lookup works either way; blur keeps its own 0 and not
    // the 80 set on the other.
    EXPECT_EQ(Value(blur, "Amount"), 0);  // properties are not copied
    capture::IParams copied;
    blur.copyParamsTo(copied);
    ASSERT_EQ(copied.size(), 1);
    int32_t v = 0;
    // Found although the case differs from "Amount_position", so parameter names are looked up
    // without regard to case.
    copied.getParam("amount_POSITION")->getInt(v);
    EXPECT_EQ(v, 7);
}

// Each case edits a fresh effect, applies it and reads the effect object back. A case lists only
// the properties it cares about, so others may hold anything without failing it. Most cases also
// name a property left at its default, to show what that maps to.
TEST(EffectCatalogue, ValueToPropertyMapping) {
    using Writes = std::vector<std::pair<uint32_t, std::vector<float>>>;
    struct Case {
        const char* name;
        Factory make;
        std::function<void(CD2DEffect&)> set;
        Writes expected;  // values of the effect object afterwards
    };
    namespace g = p::gamma_transfer;
    namespace t = p::transfer_table;
    namespace l = p::linear_transfer;
    // Most integers are percentages that get rescaled. Contrast maps 0, 50 and 100 to -1, 0 and 1.
    // Gamma runs backwards as 2 - value / 100, so 150 gives 0.5 and 0 gives 2. Brightness below
    // 100 lowers the white point (40 gives 0.4), and above it raises the black point (160 gives
    // 0.6). The packed tables are read from the high byte down and divided by 100: Bytes(0, 100,
    // 50, 0) gives 1, 0.5, 0 from its low three bytes, and Bytes(9, 9, 255, 30) gives 2.55, 0.3
    // from its low two.
    const Case cases[] = {
        {"contrast 0", Make<CD2DEffectContrast>(), [](CD2DEffect& e) { Value(e, "Amount") = 0; }, {{p::contrast::kContrast, {-1}}}},
        {"contrast 100", Make<CD2DEffectContrast>(), [](CD2DEffect& e) { Value(e, "Amount") = 100; }, {{p::contrast::kContrast, {1}}}},
        {"brightness 40", Make<CD2DEffectBrightness>(), [](CD2DEffect& e) { Value(e, "Amount") = 40; },
         {{p::brightness::kWhitePoint, {1, 0.4f}}, {p::brightness::kBlackPoint, {0, 0}}}},
        {"brightness 160", Make<CD2DEffectBrightness>(), [](CD2DEffect& e) { Value(e, "Amount") = 160; },
         {{p::brightness::kWhitePoint, {1, 1}}, {p::brightness::kBlackPoint, {0, 0.6f}}}},
        {"gamma 150", Make<CD2DEffectGamma>(), [](CD2DEffect& e) { Value(e, "Gamma") = 150; },
         {{g::kRedExponent, {0.5f}}, {g::kGreenExponent, {0.5f}}, {g::kBlueExponent, {0.5f}}, {g::kRedAmplitude, {1}}}},
        {"gamma 0", Make<CD2DEffectGamma>(), [](CD2DEffect& e) { Value(e, "Gamma") = 0; },
         {{g::kRedExponent, {2}}, {g::kGreenExponent, {2}}, {g::kBlueExponent, {2}}}},
        {"colour balance", Make<CD2DEffectColor>(), [](CD2DEffect& e) { Value(e, "Red") = -100; },
         {{g::kRedAmplitude, {0}}, {g::kGreenAmplitude, {1}}, {g::kBlueAmplitude, {1}}, {g::kRedExponent, {1}}}},
        {"saturation", Make<CD2DEffectSaturation>(), [](CD2DEffect& e) { Value(e, "Amount") = 150; }, {{p::saturation::kSaturation, {1.5f}}}},
        {"sharpen", Make<CD2DEffectSharpen>(), [](CD2DEffect& e) { Value(e, "Amount") = 35; }, {{p::sharpen::kSharpness, {3.5f}}}},
        {"blur", Make<CD2DEffectBlur>(), [](CD2DEffect& e) { Value(e, "Amount") = 7; }, {{p::gaussian_blur::kStandardDeviation, {7}}}},
        {"discrete inverted red", Make<CD2DEffectDiscreteTransfer>(), [](CD2DEffect& e) { Value(e, "Red") = Bytes(0, 100, 50, 0); },
         {{t::kRedTable, {1, 0.5f, 0}}, {t::kGreenTable, {0, 0.5f, 1}}, {t::kBlueTable, {0, 0.5f, 1}}}},
        {"discrete same table", Make<CD2DEffectDiscreteTransfer>(), [](CD2DEffect& e) { Value(e, "Red") = Bytes(0, 0, 50, 100); },
         {{t::kRedTable, {0, 0.5f, 1}}}},
        {"linear", Make<CD2DEffectLinearTransfer>(),
         [](CD2DEffect& e) {
             // An intercept is centred on 100, so 150 becomes 150 / 100 - 1 = 0.5 and the
             // untouched red one becomes 0. A slope is a plain percentage, so 20 becomes 0.2 and
             // the untouched red one 1.
             Value(e, "Green Intercept") = 150;
             Value(e, "Blue Slope") = 20;
         },
         {{l::kRedYIntercept, {0}}, {l::kRedSlope, {1}}, {l::kGreenYIntercept, {0.5f}}, {l::kBlueSlope, {0.2f}}}},
        {"table", Make<CD2DEffectTableTransfer>(), [](CD2DEffect& e) { Value(e, "Blue") = Bytes(9, 9, 255, 30); },
         {{t::kBlueTable, {2.55f, 0.3f}}, {t::kRedTable, {0, 1}}}},
        {"hue", Make<CD2DEffectHueRotation>(), [](CD2DEffect& e) { Value(e, "Angle") = 270; }, {{p::hue_rotation::kAngle, {270}}}},
        {"directional blur", Make<CD2DEffectDirectionalBlur>(),
         [](CD2DEffect& e) {
             // Radius and angle pass through unscaled, unlike the percentages in the neighbouring
             // cases.
             Value(e, "Radius") = 4;
             Value(e, "Angle") = 90;
         },
         {{p::directional_blur::kStandardDeviation, {4}}, {p::directional_blur::kAngle, {90}}}},
        {"morphology", Make<CD2DEffectMorphology>(), [](CD2DEffect& e) { Value(e, "Height") = 5; },
         {{p::morphology::kMode, {p::morphology::kErode}}, {p::morphology::kWidth, {1}}, {p::morphology::kHeight, {6}}}},
        {"posterize", Make<CD2DEffectPosterize>(), [](CD2DEffect& e) { Value(e, "Red steps") = 3; },
         {{p::posterize::kRedValueCount, {4}}, {p::posterize::kGreenValueCount, {4}}, {p::posterize::kBlueValueCount, {4}}}},
        {"posterize keeps", Make<CD2DEffectPosterize>(),
         [](CD2DEffect& e) {
             // The object is given 9 + 1 = 10 levels by the extra apply here, so that there is an
             // earlier count to keep when the loop below applies the effect again.
             Value(e, "Green steps") = 9;
             e.applyProperties();
             Value(e, "Green steps") = 0;  // count 1 is refused: 10 stays
             // Gives 2 + 1 = 3 red levels. It also keeps the effect enabled, which the loop
             // checks: Green steps is back at its default of 0 by then.
             Value(e, "Red steps") = 2;
         },
         {{p::posterize::kGreenValueCount, {10}}, {p::posterize::kRedValueCount, {3}}}},
        {"exposure", Make<CD2DEffectExposure>(), [](CD2DEffect& e) { Value(e, "Exposure") = -150; }, {{p::exposure::kExposureValue, {-1.5f}}}},
        {"highlights and shadows", Make<CD2DEffectHighlightsAndShadows>(), [](CD2DEffect& e) { Value(e, "Radius") = 20; },
         {{p::highlights_shadows::kMaskBlurRadius, {2}}, {p::highlights_shadows::kHighlights, {0}},
          {p::highlights_shadows::kShadows, {0}}, {p::highlights_shadows::kClarity, {0}},
          {p::highlights_shadows::kInputGamma, {p::highlights_shadows::kInputGammaLinear}}}},
        {"sepia", Make<CD2DEffectSepia>(), [](CD2DEffect& e) { Value(e, "Intensity") = 80; },
         {{p::sepia::kIntensity, {0.8f}}, {p::sepia::kAlphaMode, {p::sepia::kPremultiplied}}}},
        {"temperature", Make<CD2DEffectTemperatureAndTint>(),
         [](CD2DEffect& e) {
             // Both are signed percentages: -30 becomes -0.3 and 60 becomes 0.6.
             Value(e, "Temperature") = -30;
             Value(e, "Tint amount") = 60;
         },
         {{p::temperature_tint::kTemperature, {-0.3f}}, {p::temperature_tint::kTint, {0.6f}}}},
        {"vignette", Make<CD2DEffectVignette>(),
         [](CD2DEffect& e) {
             Value(e, "Transition Size") = 25;
             Value(e, "Strength") = 70;
         },
         {{p::vignette::kTransitionSize, {0.25f}}, {p::vignette::kStrength, {0.7f}}, {p::vignette::kColor, {0, 0, 0, 1}}}},
        {"turbulence", Make<CD2DEffectTurbulence>(), [](CD2DEffect& e) { Value(e, "Amount") = 30; }, {{p::displacement_map::kScale, {30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(1280, 720);
        auto e = c.make();
        // Done before the values are set, so the object starts with its own defaults and whatever
        // changes comes from applyProperties().
        e->createEffectObject(&canvas.context);
        ASSERT_NE(e->getEffectObject(), nullptr);
        EXPECT_EQ(e->getDeviceContext(), &canvas.context);
        c.set(*e);
        // Every case has to leave at least one property away from its default, or it fails here.
        EXPECT_TRUE(e->isEnabled());
        e->applyProperties();
        for (const auto& [index, values] : c.expected) {
            const auto got = e->getEffectObject()->Value(index);
            // The sizes must agree before the loop below reads got[i]; table properties can differ
            // in length from one effect to another.
            ASSERT_EQ(got.size(), values.size()) << "property " << index;
            for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(got[i], values[i]) << "property " << index;
        }
    }
}

// Turbulence needs two effects: a noise generator feeding the displacement map, which is the
// effect object proper. The generator only appears once there is an object to feed.
TEST(EffectCatalogue, TurbulenceFeedsItsNoiseSourceSizedToTheTarget) {
    Canvas canvas(1280, 720);
    CD2DEffectTurbulence turbulence;
    turbulence.applyProperties();  // no object yet: nothing
    EXPECT_EQ(turbulence.getTurbulenceSource(), nullptr);
    turbulence.createEffectObject(&canvas.context);
    Value(turbulence, "Amount") = 30;
    turbulence.applyProperties();
    gfx::Effect* noise = turbulence.getTurbulenceSource();
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->Kind(), Kind::Turbulence);
    // The noise goes into input 1 of the displacement map.
    EXPECT_EQ(turbulence.getEffectObject()->InputEffect(1), noise);
    // Width and height are those of the canvas's target, 1280 by 720, not a fixed size.
    const auto size = noise->Value(p::turbulence::kSize);
    EXPECT_FLOAT_EQ(size[0], 1280);
    EXPECT_FLOAT_EQ(size[1], 720);
}

// toggleBypass() switches everything off when something is enabled and otherwise restores what was
// recorded. The record holds positions in the list, not the effects themselves, which is why
// clearing the list matters at the end.
TEST(EffectCollection, BypassDisablesAndRestores) {
    IVideoEffects list;
    // The cast is needed because Value() takes a CD2DEffect, while add() returns a more general
    // type.
    auto* contrast = static_cast<CD2DEffect*>(list.add(new CD2DEffectContrast));
    auto* gray = list.add(new CD2DEffectGrayscale);
    list.add(new CD2DEffectInvert);

    // Nothing enabled, nothing recorded: no change.
    list.toggleBypass();
    EXPECT_FALSE(list.anyEnabled());

    // Only Grayscale: off, then on again.
    gray->setEnabled(true);
    list.toggleBypass();
    EXPECT_FALSE(gray->isEnabled());
    list.toggleBypass();
    EXPECT_TRUE(gray->isEnabled());

    // An effect with properties stays enabled: only its flag is recorded and cleared.
    gray->setEnabled(false);
    // Away from the default of 50, so Contrast is enabled by its value and clearing flags can't
    // turn it off.
    Value(*contrast, "Amount") = 10;
    list.disableAll();
    EXPECT_TRUE(contrast->isEnabled());
    list.restore();
    EXPECT_TRUE(contrast->isEnabled());

    // Indexes that no longer exist when restoring raise the collection's error.
    gray->setEnabled(true);
    // Records position 1, where Grayscale stands; after clear() that position is gone.
    list.disableAll();
    list.clear();
    EXPECT_THROW(list.restore(), CKVExcept);
    // Would throw again and fail the test if the failed restore had kept its record.
    list.restore();  // the recorded list was dropped
}

// Runs all effects together over one picture, first at their defaults and then with a single one
// edited.
TEST(EffectCollection, CatalogueDefaultsLeaveTheFrameUntouchedAndChangesReachThePixels) {
    Canvas canvas(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // A gradient with a different slope in each channel, so a swapped channel or shifted
            // row would show. The largest values are 4 * 63 = 252, 8 * 31 = 248 and 63 + 31 = 94,
            // so nothing wraps.
            uint8_t* px = canvas.target.Row(y) + 4 * x;
            px[0] = uint8_t(4 * x);
            px[1] = uint8_t(8 * y);
            px[2] = uint8_t(x + y);
            px[3] = 255;
        }
    const gfx::Surface before = canvas.target;
    std::vector<std::unique_ptr<CD2DEffect>> effects;
    for (const CatalogueEntry& c : Catalogue()) {
        effects.push_back(c.make());
        effects.back()->createEffectObject(&canvas.context);
    }
    // The chain as the canvas runs it: enabled effects with an object, in order.
    auto run = [&] {
        // Holds plain pointers; the effects vector owns the objects and outlives every run.
        std::vector<gfx::Effect*> chain;
        for (auto& e : effects)
            if (e->isEnabled() && e->getEffectObject() != nullptr) {
                // The object keeps whatever was applied last, so the current values have to be
                // written before the chain uses it.
                e->applyProperties();
                chain.push_back(e->getEffectObject());
            }
        canvas.context.Chain().Apply(chain, canvas.target.View());
        return chain.size();
    };
    // Zero also covers Grayscale and Invert, which have no properties and whose flags are off.
    EXPECT_EQ(run(), 0u);
    // Compared row by row over the 64 * 4 visible bytes, so padding between rows would play no
    // part.
    for (int y = 0; y < 32; ++y) EXPECT_EQ(0, std::memcmp(canvas.target.Row(y), before.Row(y), 64 * 4));

    Value(*effects[0], "Amount") = 0;  // contrast -1: darks lifted towards mid-grey, black kept
    EXPECT_EQ(run(), 1u);
    // The pixel at x = 7, y = 5 started as 4 * 7, 8 * 5 and 7 + 5. A tolerance of 1 allows for
    // rounding in the kernel.
    const uint8_t lifted[3] = {50, 67, 23};  // from 28, 40, 12
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(canvas.target.Row(5)[4 * 7 + c], lifted[c], 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(canvas.target.Row(0)[c], 0);
}

// Runs each kernel alone, whether or not its effect is enabled, and expects an exact copy of the
// picture unless the effect is listed below.
TEST(EffectCollection, KernelsAreTheIdentityAtCatalogueDefaults) {
    // These change the picture at their defaults (a 3-step table, 4 levels, half sepia, no
    // parameters at all): the enabled rule is what keeps them out of the chain until edited.
    const std::set<std::string> notIdentity = {"Discrete Transfer", "Posterize", "Sepia", "Grayscale", "Invert"};
    for (const CatalogueEntry& c : Catalogue()) {
        SCOPED_TRACE(c.name);
        Canvas canvas(256, 2);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 2; ++y) {
                uint8_t* px = canvas.target.Row(y) + 4 * x;
                // Across the 256 columns each colour channel takes every value from 0 to 255 once:
                // rising, falling, and scattered for the third. There x * 7 wraps (x = 37 gives
                // 259, stored as 3), and 7 being odd means no value repeats.
                px[0] = uint8_t(x);
                px[1] = uint8_t(255 - x);
                px[2] = uint8_t(x * 7);
                px[3] = 255;
            }
        const gfx::Surface before = canvas.target;
        auto e = c.make();
        e->createEffectObject(&canvas.context);
        e->applyProperties();
        // Built by hand, without asking isEnabled(), because at the defaults that rule would leave
        // every effect out and nothing would be tested.
        gfx::Effect* chain[] = {e->getEffectObject()};
        canvas.context.Chain().Apply(chain, canvas.target.View());
        const bool same = std::memcmp(canvas.target.Row(0), before.Row(0), 256 * 4) == 0 &&
                          std::memcmp(canvas.target.Row(1), before.Row(1), 256 * 4) == 0;
        // Works in both directions: a listed effect has to change the picture, and any other must
        // leave every byte alone, alpha included.
        EXPECT_EQ(same, notIdentity.count(c.name) == 0);
    }
}
