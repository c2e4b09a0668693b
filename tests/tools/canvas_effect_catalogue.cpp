/*
 * Builds the whole effect list in one expression from small helpers: Numeric and Textual make
 * single parameters, Channels makes several with a common range, and Effect joins them with a
 * category and a picture. The picture's colour depends on the effect's name alone, so a test can
 * work out the expected colour with CataloguePictureColour and needs no access to the list. Each
 * call returns a new list that the caller may change freely.
 */
#include "tests/tools/canvas_effect_catalogue.h"

#include <functional>

#include "tests/tools/fake_effects.h"

namespace kvtest {

namespace {

// The default comes first here but last in Param. All three are floats, so a swapped order would
// compile without a warning.
EffectParamEntry Numeric(const std::string& name, float defaultValue, float minimum, float maximum) {
    EffectParamEntry entry = Param(name, minimum, maximum, defaultValue);
    entry.step = 1;
    return entry;
}

// A text or list property: no numbers.
EffectParamEntry Textual(const std::string& name, const std::string& text, std::vector<std::string> items = {}) {
    EffectParamEntry entry;
    entry.name = name;
    entry.text = text;
    // Each choice becomes an entry of its own with just its text set; the order of the items is
    // the order of the list.
    for (const std::string& item : items) {
        EffectParamEntry listed;
        listed.text = item;
        entry.items.push_back(listed);
    }
    return entry;
}

EffectParamDesc Effect(const std::string& name, int32_t category, std::vector<EffectParamEntry> entries) {
    EffectParamDesc effect = MakeEffect(name, std::move(entries));
    effect.category = category;
    // LUT and transition effects get no picture from here; the others get one in the colour that
    // belongs to their name.
    if (category != kLutCategory && category != kTransitionsCategory)
        effect.previews["preview"] = SolidPicture(CataloguePictureColour(name));
    return effect;
}

// One entry per name, in the given order: Red, Green, Blue with 0, -100, 100 gives three
// parameters from -100 to 100 that start at 0.
std::vector<EffectParamEntry> Channels(std::initializer_list<const char*> names, float defaultValue, float minimum,
                                       float maximum) {
    std::vector<EffectParamEntry> entries;
    for (const char* name : names) entries.push_back(Numeric(name, defaultValue, minimum, maximum));
    return entries;
}

}  // namespace

uint32_t CataloguePictureColour(const std::string& effectName) {
    // Distinct, and never black: a hash of the name with every channel at least 0x40.
    const size_t hash = std::hash<std::string>{}(effectName);
    // The mask clears bit 0x40 of each channel and the OR sets it again, so a channel lies between
    // 0x40 and 0xFF: a hash byte of 0x12 becomes 0x52.
    return 0x404040u | static_cast<uint32_t>(hash & 0xBFBFBFu);
}

PreviewImage SolidPicture(uint32_t rgb) {
    PreviewImage picture;
    picture.pixels.resize(picture.ByteCount());
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        // The bytes of a pixel are blue, green, red, alpha: 0x123456 is stored as 56 34 12 FF,
        // fully opaque.
        picture.pixels[i] = static_cast<uint8_t>(rgb & 0xFF);
        picture.pixels[i + 1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
        picture.pixels[i + 2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
        picture.pixels[i + 3] = 0xFF;
    }
    return picture;
}

std::vector<EffectParamDesc> CanvasEffectCatalogue() {
    // As signed numbers the packed defaults are -16764316 and -65436. Both are smaller than 2^24
    // in size, so a float holds them exactly and a cast back restores the bits. They lie far
    // outside the 0 to 100 range of their parameters, so clamping them would destroy the packed
    // bands.
    const float three = static_cast<float>(kThreeBandDefault);
    const float two = static_cast<float>(kTwoBandDefault);
    // The position in this list is the effect's place in the core's order, so a new effect belongs
    // at its proper place and not simply at the end. Grayscale and Invert have no parameters and
    // cover the empty case.
    return {
        Effect("Contrast", kColorCategory, {Numeric("Amount", 50, 0, 100)}),
        Effect("Brightness", kColorCategory, {Numeric("Amount", 100, 0, 200)}),
        Effect("Color Balance", kColorCategory, Channels({"Red", "Green", "Blue"}, 0, -100, 100)),
        Effect("Saturation", kColorCategory, {Numeric("Amount", 100, 0, 200)}),
        Effect("Sharpen", kUnsharpCategory, {Numeric("Amount", 0, 0, 100)}),
        Effect("Blur", kUnsharpCategory, {Numeric("Amount", 0, 0, 20)}),
        Effect("Gamma", kColorCategory, {Numeric("Gamma", 100, 0, 200)}),
        Effect("Discrete Transfer", kArtisticCategory, Channels({"Red", "Green", "Blue"}, three, 0, 100)),
        Effect("Linear Transfer", kArtisticCategory, Channels({"Red", "Green", "Blue"}, 100, 0, 200)),
        Effect("Table Transfer", kArtisticCategory, Channels({"Red", "Green", "Blue"}, two, 0, 100)),
        Effect("Hue Rotation", kArtisticCategory, {Numeric("Angle", 0, 0, 360)}),
        Effect("Directional Blur", kUnsharpCategory, {Numeric("Radius", 0, 0, 20), Numeric("Angle", 0, 0, 180)}),
        Effect("Morphology", kArtisticCategory, {Numeric("Width", 0, 0, 99), Numeric("Height", 0, 0, 99)}),
        Effect("Posterize", kArtisticCategory, Channels({"Red steps", "Green steps", "Blue steps"}, 0, 0, 15)),
        Effect("Exposure", kColorCategory, {Numeric("Exposure", 0, -200, 200)}),
        Effect("Grayscale", kArtisticCategory, {}),
        Effect("Highlights & Shadows", kColorCategory,
               {Numeric("Highlights", 0, -100, 100), Numeric("Shadows", 0, -100, 100), Numeric("Radius", 15, 0, 100),
                Numeric("Clarity", 0, -100, 100)}),
        Effect("Invert", kArtisticCategory, {}),
        Effect("Sepia", kArtisticCategory, {Numeric("Intensity", 50, 0, 100)}),
        Effect("Temperature & Tint", kColorCategory,
               {Numeric("Temperature", 0, -100, 100), Numeric("Tint amount", 0, -100, 100)}),
        Effect("Vignette", kFramesCategory, {Numeric("Transition Size", 0, 0, 100), Numeric("Strength", 0, 0, 100)}),
        Effect("Turbulence", kArtisticCategory, {Numeric("Amount", 0, 0, 100)}),
        Effect("LUT", kLutCategory,
               {Textual("items", "", {"Warm", "Cold", "Film"}), Textual("selected", ""), Textual("custom", "")}),
        Effect("Transition", kTransitionsCategory,
               {Textual("items", "", {"None", "Fade", "Slide"}), Textual("selected", "None")}),
        Effect("Skin Smoother", kUnsharpCategory, {Numeric("Radius", 0, 0, 10)}),
    };
}

}  // namespace kvtest
