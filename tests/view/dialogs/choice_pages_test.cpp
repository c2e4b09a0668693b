// The effects dialog's look-up table and transition pages against a fake core that keeps the
// effects of a real canvas: their tiles and pictures, the current item, the custom table's
// chooser, Cancel and reset, and "Apply to all scenes".
#include <gtest/gtest.h>

#include "base/protocol/codes.h"
#include "tests/view/dialogs/effects_dialog_fixture.h"
#include "view/dialogs/panel_luts.h"
#include "view/dialogs/panel_transitions.h"
#include "view/preview.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;
using namespace kestrava;

constexpr int kWarm = ui::kFirstTileId;
constexpr int kCold = ui::kFirstTileId + 1;
constexpr int kCustomTile = ui::kFirstTileId + 3;
constexpr uint32_t kCustomColour = 0x3366CC;

std::string TextOf(const EffectParamDesc& effect, const std::string& entryName) {
    for (const EffectParamEntry& entry : effect.entries)
        if (entry.name == entryName) return entry.text;
    return "(no entry)";
}

void SetText(EffectParamDesc& effect, const std::string& entryName, const std::string& text) {
    for (EffectParamEntry& entry : effect.entries)
        if (entry.name == entryName) entry.text = text;
}

class ChoicePagesTest : public kvtest::EffectsDialogTest {
protected:
    void SetUp() override {
        EffectsDialogTest::SetUp();
        // The core lists a picture per table and draws the chosen one when it is applied; a file
        // named "broken.cube" is one it cannot use.
        EffectParamDesc& lut = *effects_.Find("LUT");
        for (const char* item : {"Warm", "Cold", "Film"}) lut.previews[item] = kvtest::SolidPicture(Colour(item));
        effects_.RenderOnApply("LUT", [](EffectParamDesc& record) {
            const std::string selected = TextOf(record, "selected");
            PreviewImage picture = kvtest::SolidPicture(selected == "custom" ? kCustomColour : Colour(selected));
            if (selected == "custom" && TextOf(record, "custom").ends_with("broken.cube")) picture.pixels.clear();
            record.previews[selected] = picture;
        });
    }
    static uint32_t Colour(const std::string& item) { return kvtest::CataloguePictureColour("lut " + item); }

    // The picture's colour on the tile, 0 for none.
    uint32_t TileColour(int pageId, int id) {
        uint32_t colour = 0;
        OnGui([&] {
            const auto& picture = dynamic_cast<ui::CPreview&>(*Page(pageId)->FindControl(id)).Picture();
            if (picture.HasPixels())
                colour = picture.pixels[0] | picture.pixels[1] << 8 | static_cast<uint32_t>(picture.pixels[2]) << 16;
        });
        return colour;
    }
    void Click(int pageId, int id) {
        OnGui([&] { kvtest::MouseClick(Page(pageId)->FindControl(id)->Handle(), {20, 20}); });
    }
    std::vector<EffectParamDesc> Applied(const std::string& name, uint32_t code = CMD_APPLY_CANVAS_EFFECT) const {
        std::vector<EffectParamDesc> applied;
        for (const EffectParamDesc& effect : Records<EffectParamDesc>(code))
            if (effect.name == name) applied.push_back(effect);
        return applied;
    }
    ui::CPanelLuts& Luts() { return dynamic_cast<ui::CPanelLuts&>(*Page(kvtest::kLutPage)); }
};

TEST_F(ChoicePagesTest, TilesFollowTheItemsAndShowThePictureWhoseKeyBeginsTheirText) {
    // "Co" begins "Cold" and comes before "Cold" in key order; "custom" begins "Custom...".
    EffectParamDesc& lut = *effects_.Find("LUT");
    lut.previews["Co"] = kvtest::SolidPicture(0x010203);
    lut.previews["custom"] = kvtest::SolidPicture(kCustomColour);
    lut.previews.erase("Film");
    Open();
    EXPECT_EQ(TileOf(kvtest::kLutPage, "Custom..."), kCustomTile);
    EXPECT_EQ(TileOf(kvtest::kTransitionsPage, "Slide"), ui::kFirstTileId + 2);
    EXPECT_EQ(TileColour(kvtest::kLutPage, kWarm), Colour("Warm"));
    EXPECT_EQ(TileColour(kvtest::kLutPage, kCold), 0x010203u);
    EXPECT_EQ(TileColour(kvtest::kLutPage, ui::kFirstTileId + 2), 0u);
    EXPECT_EQ(TileColour(kvtest::kLutPage, kCustomTile), kCustomColour);
    OnGui([&] {
        const ui::CControl* link = Page(kvtest::kTransitionsPage)->FindControl(ui::kApplyToAllScenesLink);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Text(), "Apply to all scenes");
        EXPECT_EQ(link->Style(), 1);
        EXPECT_EQ(pui::GetWindowBounds(link->Handle())->y, 600);  // in the page, at 100 %
    });
}

TEST_F(ChoicePagesTest, TheCurrentItemIsCheckedByItsExactText) {
    struct Case {
        const char* page;
        std::string selected;
        std::vector<int> checked;
    };
    const Case cases[] = {
        {"LUT", "Cold", {kCold}},
        {"LUT", "cold", {}},
        {"LUT", "custom", {kCustomTile}},
        {"LUT", "CUSTOM", {kCustomTile}},
        {"LUT", "no such table", {}},
        {"LUT", "", {}},
        {"Transition", "Slide", {ui::kFirstTileId + 2}},
        {"Transition", "SLIDE", {}},
    };
    for (const Case& c : cases) {
        SetText(*effects_.Find(c.page), "selected", c.selected);
        Open();
        const int page = std::string(c.page) == "LUT" ? kvtest::kLutPage : kvtest::kTransitionsPage;
        EXPECT_EQ(CheckedTiles(page), c.checked) << c.page << " \"" << c.selected << "\"";
        Destroy();
    }
}

TEST_F(ChoicePagesTest, ACustomTableIsChosenShownAndClearedByTheNextPick) {
    Open();
    choosers_.QueueFiles({"/luts/teal.cube"});
    Click(kvtest::kLutPage, kCustomTile);
    ASSERT_EQ(choosers_.Requests().size(), 1u);
    const pui::FileChooserRequest request = choosers_.Requests()[0].file;
    EXPECT_EQ(request.title, "Select a LUT source file");
    EXPECT_EQ(request.filters, (std::vector<pui::FileFilter>{{"LUT files", "*.cube;*.png"}, {"All Files", "*.*"}}));
    EXPECT_EQ(request.owner, MainHandle());
    ASSERT_EQ(Applied("LUT").size(), 1u);
    EXPECT_EQ(TextOf(Applied("LUT")[0], "selected"), "custom");
    EXPECT_EQ(TextOf(Applied("LUT")[0], "custom"), "/luts/teal.cube");
    EXPECT_EQ(TileColour(kvtest::kLutPage, kCustomTile), kCustomColour);
    EXPECT_EQ(CheckedTiles(kvtest::kLutPage), std::vector<int>{kCustomTile});
    OnGui([&] { EXPECT_TRUE(Luts().Kept().previews.at("custom").HasPixels()); });

    Click(kvtest::kLutPage, kWarm);
    ASSERT_EQ(Applied("LUT").size(), 2u);
    EXPECT_EQ(TextOf(Applied("LUT")[1], "selected"), "Warm");
    EXPECT_EQ(TextOf(Applied("LUT")[1], "custom"), "");
    EXPECT_EQ(TileColour(kvtest::kLutPage, kCustomTile), 0u);
    EXPECT_EQ(CheckedTiles(kvtest::kLutPage), std::vector<int>{kWarm});
}

TEST_F(ChoicePagesTest, ACancelledChooserPutsBackTheTableCheckedBefore) {
    struct Case {
        const char* what;
        int before;  // 0: nothing checked
        std::vector<std::string> appliedAfterCancel;
        std::vector<int> checked;
    };
    const Case cases[] = {
        {"after Cold", kCold, {"Cold"}, {kCold}},
        {"with nothing checked", 0, {}, {kCustomTile}},
        {"after Custom... itself", kCustomTile, {}, {kCustomTile}},
    };
    for (const Case& c : cases) {
        SetText(*effects_.Find("LUT"), "selected", "");  // no table from the case before
        Open();
        if (c.before == kCustomTile) choosers_.QueueFiles({"/luts/teal.cube"});
        if (c.before) Click(kvtest::kLutPage, c.before);
        core_.ClearCalls();
        choosers_.QueueFiles({});
        Click(kvtest::kLutPage, kCustomTile);
        std::vector<std::string> applied;
        for (const EffectParamDesc& effect : Applied("LUT")) applied.push_back(TextOf(effect, "selected"));
        EXPECT_EQ(applied, c.appliedAfterCancel) << c.what;
        EXPECT_EQ(CheckedTiles(kvtest::kLutPage), c.checked) << c.what;
        Destroy();
    }
}

TEST_F(ChoicePagesTest, AFileTheCoreCannotUseLeavesTheCustomTileWithoutPicture) {
    effects_.Find("LUT")->previews["custom"] = kvtest::SolidPicture(0x010203);  // an earlier custom table
    Open();
    choosers_.QueueFiles({"/luts/broken.cube"});
    Click(kvtest::kLutPage, kCustomTile);
    EXPECT_EQ(TextOf(Applied("LUT").at(0), "custom"), "/luts/broken.cube");
    EXPECT_EQ(TileColour(kvtest::kLutPage, kCustomTile), 0u);
    OnGui([&] { EXPECT_EQ(Luts().Kept().previews.at("custom").pixels.at(0), 0x03); });
}

TEST_F(ChoicePagesTest, CancelPutsBackTheOpeningTableWithItsCustomPathAndTransition) {
    EffectParamDesc& lut = *effects_.Find("LUT");
    SetText(lut, "selected", "custom");
    SetText(lut, "custom", "/luts/mine.cube");
    Open();
    EXPECT_EQ(CheckedTiles(kvtest::kLutPage), std::vector<int>{kCustomTile});
    Click(kvtest::kLutPage, kWarm);
    Click(kvtest::kLutPage, kCold);
    Click(kvtest::kTransitionsPage, ui::kFirstTileId + 2);
    EXPECT_EQ(TextOf(*effects_.Find("Transition"), "selected"), "Slide");
    core_.ClearCalls();
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    ASSERT_EQ(Applied("LUT").size(), 1u);
    EXPECT_EQ(TextOf(*effects_.Find("LUT"), "selected"), "custom");
    EXPECT_EQ(TextOf(*effects_.Find("LUT"), "custom"), "/luts/mine.cube");
    EXPECT_EQ(TextOf(*effects_.Find("Transition"), "selected"), "None");
}

TEST_F(ChoicePagesTest, ApplyToAllScenesSetsTheCheckedTransitionEverywhereAndCancelKeepsIt) {
    core_.OnCommand<EffectParamDesc>(CMD_APPLY_CANVAS_EFFECT_ALL_SCENES);
    Open();
    // With nothing checked the link does nothing.
    SetText(*effects_.Find("Transition"), "selected", "");
    OnGui([&] { Page(kvtest::kTransitionsPage)->FindControl(ui::kFirstTileId)->SetChecked(false); });
    OnGui([&] { kvtest::MouseClick(Page(kvtest::kTransitionsPage)->FindControl(ui::kApplyToAllScenesLink)->Handle(), {5, 5}); });
    EXPECT_TRUE(Applied("Transition", CMD_APPLY_CANVAS_EFFECT_ALL_SCENES).empty());
    EXPECT_TRUE(boxes_.Boxes().empty());

    Click(kvtest::kTransitionsPage, ui::kFirstTileId + 1);
    OnGui([&] { kvtest::MouseClick(Page(kvtest::kTransitionsPage)->FindControl(ui::kApplyToAllScenesLink)->Handle(), {5, 5}); });
    const auto all = Applied("Transition", CMD_APPLY_CANVAS_EFFECT_ALL_SCENES);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(TextOf(all[0], "selected"), "Fade");
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Transition effect for all scenes is set to \"Fade\".");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Kestrava");
    EXPECT_EQ(boxes_.Boxes()[0].owner, pui::kNoWindow);
    EXPECT_EQ(boxes_.Boxes()[0].type, pui::MB_ICONINFORMATION);

    Click(kvtest::kTransitionsPage, ui::kFirstTileId + 2);
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    EXPECT_EQ(TextOf(*effects_.Find("Transition"), "selected"), "Fade");
}

TEST_F(ChoicePagesTest, ResetThenCancelLeavesTheFirstTable) {
    SetText(*effects_.Find("LUT"), "selected", "Film");
    Open();
    Click(kvtest::kLutPage, kCold);
    core_.ClearCalls();
    Press(ui::kCmdResetEffects);
    ASSERT_EQ(Applied("LUT").size(), 1u);
    EXPECT_EQ(TextOf(Applied("LUT")[0], "selected"), "Warm");
    EXPECT_EQ(CheckedTiles(kvtest::kLutPage), std::vector<int>{kWarm});
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    EXPECT_EQ(TextOf(*effects_.Find("LUT"), "selected"), "Warm");
}

}  // namespace
