/*
 * Tests the functions that carry effect settings between the effect objects and the parameter
 * records used to list and edit them. Records are filled from an effect found by name, changed,
 * and applied back; the tests then look at the effect itself to see what arrived. Conversion
 * between the two forms is tested alone first, then through a full effect list for canvas and
 * layer use. Canvas and layer functions differ in how they treat the enabled flag and an already
 * filled output list, so they are tested separately.
 */
#include "video/compositor/effect_commands.h"

#include <bit>

#include <gtest/gtest.h>

#include "video/compositor/post_effects.h"

using vcapture::IVideoEffect;

namespace {

// A canvas's post-effect list, without a canvas.
struct EffectListFixture : ::testing::Test {
    // Filled anew in SetUp, so each test starts from the default values and changes do not carry
    // over.
    vcapture::IVideoEffects effects;
    void SetUp() override { vcapture::AddPostEffects(effects); }
    // Looks the effect up in the live list, so the result shows its current state. An unknown name
    // gives nullptr, which the callers dereference unchecked; pass only names that AddPostEffects
    // adds.
    IVideoEffect* effect(const char* name) {
        for (IVideoEffect* e : capture::CollectionRange(effects))
            if (std::string_view(e->getName()) == name) return e;
        return nullptr;
    }
    // A record as a caller would get it: only the name is set beforehand and GetCanvasEffect fills
    // the rest. An unknown name fails the test but does not stop it.
    EffectParamDesc record(const char* name) {
        EffectParamDesc r;
        r.name = name;
        EXPECT_TRUE(vcapture::GetCanvasEffect(effects, r)) << name;
        return r;
    }
};

TEST(EffectCommands, GroupNamesAndPreviewPaths) {
    // Indexed by category: 0 and 8 have no group name, and -1 below checks the other side of the
    // range.
    const char* const groups[] = {"", "Color", "LUT", "Unsharp", "Artistic", "Mask", "Frames", "Transitions", ""};
    for (int32_t category = 0; category <= 8; ++category)
        EXPECT_STREQ(vcapture::EffectGroupName(category), groups[category]) << category;
    EXPECT_STREQ(vcapture::EffectGroupName(-1), "");
    const std::string path = vcapture::EffectPreviewPath(4, "Invert");
    // The path may be empty, and its leading folder depends on the machine, so only the ending is
    // compared.
    if (!path.empty()) {
        EXPECT_EQ(path.substr(path.size() - std::string("preview/Artistic/Invert.jpg").size()), "preview/Artistic/Invert.jpg");
    }
}

TEST(EffectCommands, ConversionsKeepFloatsAndTruncateIntegers) {
    std::vector<EffectProperty> properties{EffectProperty("Amount", 50, 0, 100), EffectProperty("Radius", 0, -10, 10),
                                           EffectProperty("selected", "None"),
                                           EffectProperty(std::vector<std::string>{"A", "B"})};
    EffectProperty ratio("Ratio", 0, 0, 0);
    // Float properties keep the bit pattern of the float in their int32_t fields. bit_cast
    // preserves it, where an ordinary conversion would turn 0.25 into 0.
    ratio.type = EffectProperty::kFloat;
    ratio.value = std::bit_cast<int32_t>(0.25f);
    ratio.maximum = std::bit_cast<int32_t>(1.0f);
    properties.push_back(ratio);

    std::vector<EffectParamEntry> entries;
    vcapture::EffectPropertyList::Assign(properties, entries);
    ASSERT_EQ(entries.size(), properties.size());
    EXPECT_EQ(entries[0].value, 50.0f);
    EXPECT_EQ(entries[0].maximum, 100.0f);
    EXPECT_EQ(entries[0].step, 1.0f);
    EXPECT_EQ(entries[0].position, EffectParamEntry::kNoPosition);
    EXPECT_EQ(entries[2].text, "None");
    EXPECT_EQ(entries[2].value, 0.0f);  // text properties carry no numbers
    ASSERT_EQ(entries[3].items.size(), 2u);
    EXPECT_EQ(entries[3].items[1].text, "B");
    EXPECT_TRUE(entries[3].items[1].name.empty());
    EXPECT_EQ(entries[4].value, 0.25f);
    EXPECT_EQ(entries[4].maximum, 1.0f);

    // Integers are cut towards zero: 7.9 becomes 7 and -7.9 becomes -7, where rounding down would
    // give -8.
    entries[0].value = 7.9f;
    entries[0].maximum = 3.0f;  // ranges are not written back
    entries[1].value = -7.9f;
    entries[2].text = "Swap";
    // Shortening the entry's item list must shorten the property's list too, leaving only "A".
    entries[3].items.pop_back();
    entries[4].value = 0.5f;
    vcapture::EffectPropertyList::CopyTo(entries, properties);
    EXPECT_EQ(properties[0].value, 7);
    EXPECT_EQ(properties[0].maximum, 100);
    EXPECT_EQ(properties[1].value, -7);
    EXPECT_EQ(properties[2].text, "Swap");
    EXPECT_EQ(properties[3].items, std::vector<std::string>{"A"});
    EXPECT_EQ(std::bit_cast<float>(properties[4].value), 0.5f);

    entries[0].value = std::numeric_limits<float>::quiet_NaN();
    // Far beyond int32_t, so the result is held at the type's maximum. The property's own maximum
    // of 10 is not applied here.
    entries[1].value = 1e20f;
    vcapture::EffectPropertyList::CopyTo(entries, properties);
    EXPECT_EQ(properties[0].value, 7);  // not a number: kept
    EXPECT_EQ(properties[1].value, std::numeric_limits<int32_t>::max());
}

TEST_F(EffectListFixture, ListingAppendsEveryEffectWithTransitionItemPreviews) {
    std::vector<EffectParamDesc> records;
    vcapture::ListCanvasEffects(effects, records);
    ASSERT_EQ(records.size(), size_t(effects.size()));
    // The second call goes into the same vector, so its size shows whether listing appends or
    // replaces.
    vcapture::ListCanvasEffects(effects, records);
    EXPECT_EQ(records.size(), size_t(2 * effects.size()));  // not emptied first
    for (const EffectParamDesc& r : records) {
        EXPECT_EQ(r.enabled, 0) << r.name;
        if (r.name != "Transition") continue;
        EXPECT_EQ(r.category, vcapture::kCategoryTransitions);
        for (const char* item : {"None", "Cross-Fade", "Fade-Out", "Fade-In", "Swap"})
            EXPECT_EQ(r.previews.count(item), 1u) << item;
    }

    // Starts with three blank records: if they were kept, the size would be three too large and
    // layer[0] would not be an effect.
    std::vector<EffectParamDesc> layer(3);
    vcapture::ListLayerEffects(effects, layer);  // emptied first
    ASSERT_EQ(layer.size(), size_t(effects.size()));
    EXPECT_EQ(layer[0].category, 0);
    EXPECT_TRUE(layer[0].previews.empty());
}

TEST_F(EffectListFixture, ApplyWritesPropertiesPositionsAndFlags) {
    EffectParamDesc contrast = record("Contrast");
    ASSERT_FALSE(contrast.entries.empty());
    EXPECT_EQ(contrast.entries[0].position, EffectParamEntry::kNoPosition);
    contrast.entries[0].value = 80.0f;
    // The position is no property value, yet it must come back when the record is read again.
    contrast.entries[0].position = 42;
    contrast.enabled = 0;  // not used for effects with properties
    vcapture::ApplyEffectParamDesc(effects, contrast);
    EXPECT_EQ(effect("Contrast")->getProperties()[0].value, 80);
    // Contrast ends up enabled although the record's flag is 0, with its amount now 80 instead of
    // the default 50.
    EXPECT_TRUE(effect("Contrast")->isEnabled());
    EXPECT_EQ(record("Contrast").entries[0].position, 42);

    // An effect without properties follows the flag; the others stay as they are.
    EffectParamDesc grayscale;
    // Built by hand with no entries, so the flag is the only setting it carries.
    grayscale.name = "Grayscale";
    grayscale.enabled = 1;
    vcapture::ApplyEffectParamDesc(effects, grayscale);
    EXPECT_TRUE(effect("Grayscale")->isEnabled());
    EXPECT_FALSE(effect("Invert")->isEnabled());
    EXPECT_FALSE(effect("Sepia")->isEnabled());

    EffectParamDesc transition = record("Transition");
    // Entry 1 is the selected transition as text; the same index is read back from the effect's
    // properties.
    transition.entries[1].text = "Fade-In";
    vcapture::ApplyEffectParamDesc(effects, transition);
    EXPECT_EQ(effect("Transition")->getProperties()[1].text, "Fade-In");

    EffectParamDesc unknown;
    unknown.name = "contrast";  // names count case
    EXPECT_FALSE(vcapture::GetCanvasEffect(effects, unknown));
    EXPECT_TRUE(unknown.entries.empty());

    // The result tells whether anything changed: true here after the edits above, false on the
    // second call. The order of the two calls therefore matters.
    EXPECT_TRUE(vcapture::ResetCanvasEffects(effects));
    EXPECT_EQ(effect("Contrast")->getProperties()[0].value, 50);
    EXPECT_FALSE(effect("Grayscale")->isEnabled());
    EXPECT_EQ(effect("Transition")->getProperties()[1].text, "None");
    EXPECT_FALSE(vcapture::ResetCanvasEffects(effects));  // already at the defaults
}

TEST_F(EffectListFixture, LayerApplySetsTheFlagAndTheEntries) {
    EffectParamDesc invert;
    invert.name = "Invert";
    invert.enabled = 1;
    // For a layer the flag is applied and the call reports whether the name was found, as the
    // unknown "Nothing" shows below.
    EXPECT_TRUE(vcapture::ApplyLayerEffect(effects, invert));
    EXPECT_TRUE(effect("Invert")->isEnabled());
    // A fresh record, so the flag read back can only come from the effect and not from `invert`.
    EffectParamDesc refreshed;
    refreshed.name = "Invert";
    EXPECT_TRUE(vcapture::GetLayerEffect(effects, refreshed));
    EXPECT_EQ(refreshed.enabled, 1);
    refreshed.name = "Nothing";
    EXPECT_FALSE(vcapture::ApplyLayerEffect(effects, refreshed));
}

}  // namespace
