// The canvas effects dialog against a fake core that keeps the effects of a real canvas: its
// pages and tiles, the parameter editor, Cancel, reset, tab switches, the live preview's
// attach and detach, its geometry at 100 % and 150 %, and careless input from the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "tests/tools/dpi_override.h"
#include "platform/ui/screen.h"
#include "tests/view/dialogs/effects_dialog_fixture.h"
#include "view/preview.h"

namespace {

using kvtest::EffectsDialogTest;
using kvtest::OnGui;
namespace pui = platform::ui;
using namespace kestrava;

// ---- EffectEntriesEqual -------------------------------------------------------------------

EffectParamEntry Entry(const std::string& name, float value, const std::string& text = "") {
    // Range, default, step, position and items stay as EffectParamEntry initialises them, so two
    // entries made here differ only in what the caller passes or sets afterwards.
    EffectParamEntry entry;
    entry.name = name;
    entry.value = value;
    entry.text = text;
    return entry;
}

// One row of the table below: two lists, the answer expected for them and the words printed when
// the answer differs.
struct EqualityCase {
    const char* what;
    std::vector<EffectParamEntry> a;
    std::vector<EffectParamEntry> b;
    bool equal;
};

// The rule that the rows pin down: lists of different length are unequal at once. Otherwise an
// entry is compared with the entry of the same name in the other list, wherever that one stands,
// and a name without a partner is skipped rather than counted as a difference.
TEST(EffectEntriesEqual, ComparesSameNamedEntriesByValuePositionTextAndItems) {
    // NaN is unequal to itself, so a list that holds one differs even from its own copy.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EffectParamEntry ranged = Entry("Amount", 5);
    // The value stays 5 while minimum, maximum, default and step are set apart, so the row that
    // uses this entry can only come out equal if all four are ignored.
    ranged.minimum = -1, ranged.maximum = 9, ranged.defaultValue = 3, ranged.step = 2;
    EffectParamEntry positioned = Entry("Amount", 5);
    positioned.position = 40;
    EffectParamEntry listed = Entry("items", 0);
    listed.items = {Entry("", 0, "Warm")};
    EffectParamEntry otherList = Entry("items", 0);
    otherList.items = {Entry("", 0, "Cold")};
    const EqualityCase cases[] = {
        {"two empty lists", {}, {}, true},
        {"the same entries", {Entry("A", 1), Entry("B", 2)}, {Entry("A", 1), Entry("B", 2)}, true},
        {"another order", {Entry("A", 1), Entry("B", 2)}, {Entry("B", 2), Entry("A", 1)}, true},
        {"another length", {Entry("A", 1)}, {Entry("A", 1), Entry("B", 2)}, false},
        {"empty against one", {}, {Entry("A", 1)}, false},
        {"another value", {Entry("A", 1)}, {Entry("A", 1.5f)}, false},
        {"NaN on both sides", {Entry("A", nan)}, {Entry("A", nan)}, false},
        {"NaN on one side", {Entry("A", 1)}, {Entry("A", nan)}, false},
        {"another position", {Entry("Amount", 5)}, {positioned}, false},
        {"another text", {Entry("A", 0, "lut.cube")}, {Entry("A", 0, "LUT.cube")}, false},
        {"other items", {listed}, {otherList}, false},
        {"the same items", {listed}, {listed}, true},
        {"range, default and step are not compared", {Entry("Amount", 5)}, {ranged}, true},
        {"names differ in case: no match, skipped", {Entry("a", 1)}, {Entry("A", 2)}, true},
        {"the first same-named entry counts", {Entry("A", 1), Entry("B", 0)}, {Entry("A", 1), Entry("A", 7)}, true},
    };
    // Two rows are less obvious. "a" = 1 against "A" = 2 would be unequal if case were ignored, so
    // true shows that the pair never met. In the last row A = 1 meets the first A = 1 and B has no
    // partner, so A = 7 is never looked at. Searching from the second list into the first would
    // compare 7 with 1 and give false.
    for (const EqualityCase& c : cases) EXPECT_EQ(ui::EffectEntriesEqual(c.a, c.b), c.equal) << c.what;
}

// ---- Pages and tiles -----------------------------------------------------------------------

TEST_F(EffectsDialogTest, PagesShowTheirCategoriesInTheListsOrder) {
    auto& dialog = Open();
    struct Expected {
        int id;
        const char* caption;
        std::vector<std::string> tiles;
    };
    // Both the order of the pages and the order of the tiles within each are compared, so a page
    // or effect that moves fails here as one that is lost does. The four gallery pages hold 8 + 4
    // + 10 + 1 tiles, a sum that the Cancel test relies on.
    const Expected pages[] = {
        {kvtest::kLutPage, "Lookup Tables (LUTs)", {"Warm", "Cold", "Film", "Custom..."}},
        {kvtest::kColorPage,
         "Color & Light",
         {"Contrast", "Brightness", "Color Balance", "Saturation", "Gamma", "Exposure", "Highlights & Shadows",
          "Temperature & Tint"}},
        {kvtest::kUnsharpPage, "Sharpen & Blur", {"Sharpen", "Blur", "Directional Blur", "Skin Smoother"}},
        {kvtest::kArtPage,
         "Artistic",
         {"Discrete Transfer", "Linear Transfer", "Table Transfer", "Hue Rotation", "Morphology", "Posterize",
          "Grayscale", "Invert", "Sepia", "Turbulence"}},
        {kvtest::kFramesPage, "Frames", {"Vignette"}},
        {kvtest::kTransitionsPage, "Transitions", {"None", "Fade", "Slide"}},
    };
    OnGui([&] {
        const auto& shown = dialog.TabbedPanel()->Pages();
        // ASSERT_EQ leaves only this lambda. That is enough to keep the loop from indexing past
        // either list, but the check after OnGui still runs.
        ASSERT_EQ(shown.size(), std::size(pages));
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->CommandId(), pages[i].id) << i;
            EXPECT_EQ(shown[i]->Text(), pages[i].caption) << i;
            EXPECT_EQ(dialog.TabbedPanel()->Tabs()[i]->Text(), pages[i].caption) << i;
            std::vector<std::string> tiles;
            // Tile ids run without gaps from kFirstTileId, and the first id without a control ends
            // the loop. A gap in the numbering would therefore show up as a list cut short.
            for (int id = ui::kFirstTileId; const ui::CControl* tile = shown[i]->FindControl(id); ++id)
                tiles.push_back(tile->Text());
            EXPECT_EQ(tiles, pages[i].tiles) << pages[i].caption;
        }
        EXPECT_EQ(dialog.Editor().EffectControls().size(), 0u);  // nothing picked yet
    });
    // Opening a gallery page must not check a tile by itself; the reset button does, as a later
    // test shows.
    for (const int page : {kvtest::kColorPage, kvtest::kArtPage}) EXPECT_TRUE(CheckedTiles(page).empty());
}

TEST_F(EffectsDialogTest, TilesShowTheirEffectsPictureAndLieThreeToARow) {
    // Careless lists: an effect without pictures, one whose pictures lack "preview".
    effects_.Find("Brightness")->previews.clear();
    // The list has a picture, but under another key. This is a different case from the empty list
    // above: the tile is then not touched at all, while an empty list clears it.
    effects_.Find("Saturation")->previews = {{"other", kvtest::SolidPicture(0xFF0000)}};
    Open();
    auto& page = Gallery(kvtest::kColorPage);
    OnGui([&] {
        // The cast is unchecked, so it is valid only for ids of tiles that exist and are CPreview
        // controls. n counts from 0 in the order of the page's list.
        const auto tile = [&](int n) { return static_cast<ui::CPreview*>(page.FindControl(ui::kFirstTileId + n)); };
        const PreviewImage& contrast = tile(0)->Picture();
        // The picture must have pixels before the line below may read its first three bytes.
        ASSERT_TRUE(contrast.HasPixels());
        const uint32_t colour = kvtest::CataloguePictureColour("Contrast");
        // The bytes are joined lowest first: 0x10, 0x20, 0x30 would give 0x302010. The shifts bind
        // tighter than the ors, so no brackets are needed.
        EXPECT_EQ(contrast.pixels[0] | contrast.pixels[1] << 8 | contrast.pixels[2] << 16, colour);
        EXPECT_FALSE(tile(1)->Picture().HasPixels());  // no pictures: cleared
        EXPECT_EQ(tile(1)->Picture().width, 0);
        const PreviewImage untouched;  // no "preview": left as it was
        EXPECT_EQ(tile(3)->Picture().width, untouched.width);
        EXPECT_EQ(tile(3)->Picture().pixels, untouched.pixels);
        // 528 pixels of page at 96 DPI: three 160 x 130 tiles to a row.
        const int xs[] = {12, 184, 356, 12, 184, 356, 12};
        // A column is 160 wide plus a gap of 12: 12, 184, 356. The third tile ends at 516, and
        // with the margin of 12 this fills the 528 exactly, so tile 3 starts the next row. Rows
        // are 130 + 12 = 142 apart: 72, 214, 356. Seven tiles are enough to reach the third row.
        const int ys[] = {72, 72, 72, 214, 214, 214, 356};
        for (int n = 0; n < 7; ++n)
            EXPECT_EQ(tile(n)->GetBoundsInParent(), (ui::Bounds{xs[n], ys[n], 160, 130})) << n;
    });
}

TEST_F(EffectsDialogTest, ANamelessEffectGetsNoTileAndShiftsNoOther) {
    std::vector<EffectParamDesc> list = kvtest::CanvasEffectCatalogue();
    // It has a proper adjustable parameter, so the missing name is the one thing that can keep it
    // out.
    EffectParamDesc nameless = kvtest::MakeEffect("", {kvtest::Param("Amount", 0, 10, 5)});
    nameless.category = kvtest::kColorCategory;
    // At the front, it would push Contrast to kFirstTileId + 1 if it used up a tile or an id. At
    // the end, such a shift would go unnoticed.
    list.insert(list.begin(), nameless);
    // The fake core is emptied and filled again because the order in which effects are added is
    // what this test is about.
    effects_.Clear();
    for (const EffectParamDesc& effect : list) effects_.Add(effect);
    Open();
    EXPECT_EQ(TileOf(kvtest::kColorPage, "Contrast"), ui::kFirstTileId);
    Pick(kvtest::kColorPage, "Contrast");
    EXPECT_EQ(EditorEffect(), "Contrast");
    OnGui([&] {
        const auto* tile = static_cast<ui::CPreview*>(Page(kvtest::kColorPage)->FindControl(ui::kFirstTileId));
        EXPECT_TRUE(tile->Picture().HasPixels());  // Contrast's own picture
        // The effects kept for Cancel must leave out the nameless one too: eight, as in the plain
        // catalogue. If it were kept but had no tile, the two lists would be out of step.
        EXPECT_EQ(Gallery(kvtest::kColorPage).Kept().size(), 8u);
    });
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

TEST_F(EffectsDialogTest, AListWithoutLutTransitionOrPicturesStillGivesEveryPage) {
    effects_.Clear();
    for (EffectParamDesc effect : kvtest::CanvasEffectCatalogue()) {
        // Without these two categories their pages have no effect of the core to show, yet they
        // must still be there, or the pages after them would move.
        if (effect.category == kvtest::kLutCategory || effect.category == kvtest::kTransitionsCategory) continue;
        // The loop variable is a copy, so clearing its pictures changes only what is handed to the
        // fake core.
        effect.previews.clear();
        effects_.Add(effect);
    }
    auto& dialog = Open();
    OnGui([&] { EXPECT_EQ(dialog.TabbedPanel()->Pages().size(), 6u); });
    EXPECT_EQ(TileOf(kvtest::kFramesPage, "Vignette"), ui::kFirstTileId);
    Pick(kvtest::kFramesPage, "Vignette");
    // Missing pictures must not keep an effect from being picked and edited: Vignette still gets
    // its two sliders.
    EXPECT_EQ(EditorKinds(), (std::vector<std::string>{"slider", "slider"}));
}

// ---- The parameter editor ------------------------------------------------------------------

TEST_F(EffectsDialogTest, TheEditorGetsOneControlPerAdjustableParameter) {
    // An effect whose entries the editor cannot adjust: a text, an empty range, no name, and
    // one adjustable entry whose value is not a number.
    EffectParamDesc odd = kvtest::MakeEffect("Odd", {kvtest::Param("Label", 0, 0, 0), kvtest::Param("Fixed", 4, 4, 4),
                                                     kvtest::Param("", 0, 10, 5), kvtest::Param("Level", 0, 10, 5)});
    // From 1 on, so that the text entry keeps the step it was made with. The other three share
    // step 1 and differ in what matters here: Fixed has the empty range 4 to 4, the third has a
    // range but no name, and Level has both.
    for (size_t i = 1; i < odd.entries.size(); ++i) odd.entries[i].step = 1;
    odd.entries[0].text = "some text";
    // Level is the one entry of Odd that gets a slider. A value that is not a number must not cost
    // it its control, since name and range are sound.
    odd.entries[3].value = std::numeric_limits<float>::quiet_NaN();
    odd.category = kvtest::kArtisticCategory;
    effects_.Add(odd);
    EffectParamDesc none = kvtest::MakeEffect("Notes", {kvtest::Param("Text", 0, 0, 0)});
    none.category = kvtest::kArtisticCategory;
    effects_.Add(none);
    Open();
    struct Case {
        int page;
        const char* effect;
        std::vector<std::string> kinds;
    };
    // Both lists have three elements; the names follow the kind of control, not the number of
    // them.
    const std::vector<std::string> three(3, "range3"), two(3, "range2");
    const Case cases[] = {
        {kvtest::kColorPage, "Contrast", {"slider"}},
        {kvtest::kColorPage, "Highlights & Shadows", {"slider", "slider", "slider", "slider"}},
        {kvtest::kArtPage, "Grayscale", {"check"}},
        {kvtest::kArtPage, "Invert", {"check"}},
        {kvtest::kArtPage, "Discrete Transfer", three},
        {kvtest::kArtPage, "Table Transfer", two},
        {kvtest::kArtPage, "Linear Transfer", {"slider", "slider", "slider"}},
        {kvtest::kArtPage, "Odd", {"slider"}},
        {kvtest::kArtPage, "Notes", {}},
    };
    // Every case goes through the same editor, so controls left over from the effect before would
    // spoil the kinds and the positions of the next one.
    for (const Case& c : cases) {
        SwitchTo(c.page);
        Pick(c.page, c.effect);
        EXPECT_EQ(EditorEffect(), c.effect);
        EXPECT_EQ(EditorKinds(), c.kinds) << c.effect;
        // Below the name, at 96 DPI from y = 40, full width, a gap of 16 between controls.
        OnGui([&] {
            auto& editor = dialog_->Editor();
            // Each control is 32 high and followed by 16, hence the step of 48. The four sliders
            // of Highlights & Shadows stand at 40, 88, 136 and 184.
            int y = 40;
            for (const auto& control : editor.EffectControls()) {
                EXPECT_EQ(control->GetBoundsInParent(), (ui::Bounds{0, y, 320, 32})) << c.effect;
                y += 48;
            }
            // With nothing to adjust there is nothing to reset, so Notes hides the button. Its
            // place is the same in every case, and the editor itself stays visible even without
            // controls.
            EXPECT_EQ(pui::IsWindowVisible(editor.ResetButton().Handle()), !c.kinds.empty()) << c.effect;
            EXPECT_EQ(editor.ResetButton().GetBoundsInParent(), (ui::Bounds{300, 8, 12, 12}));
            EXPECT_TRUE(pui::IsWindowVisible(editor.Handle()));
        });
    }
}

TEST_F(EffectsDialogTest, ADoubleClickResetsOneParameterAndTheResetButtonAll) {
    Open();
    Pick(kvtest::kColorPage, "Highlights & Shadows");
    // The control is looked up anew on each call, and at() throws for a wrong index instead of
    // reading past the list. The cast fits because all controls of this effect are sliders.
    const auto slider = [&](size_t n) {
        return static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls().at(n).get());
    };
    OnGui([&] {
        slider(0)->ApplyPosition(90);
        slider(1)->ApplyPosition(10);
    });
    // Both values must have left 0 first. Otherwise the zeros expected below would hold without
    // any reset.
    ASSERT_NE(CoreValue("Highlights & Shadows", 0), 0);
    ASSERT_NE(CoreValue("Highlights & Shadows", 1), 0);
    OnGui([&] { kvtest::MouseDoubleClick(slider(0)->Handle(), {40, 10}); });
    EXPECT_EQ(CoreValue("Highlights & Shadows", 0), 0);
    EXPECT_NE(CoreValue("Highlights & Shadows", 1), 0) << "only the double-clicked parameter";
    OnGui([&] { kvtest::MouseClick(dialog_->Editor().ResetButton().Handle(), {4, 4}); });
    EXPECT_EQ(CoreValue("Highlights & Shadows", 1), 0);
    // This default is 15, so the button has to write each parameter's own default; setting
    // everything to 0 would pass for the first two and fail here.
    EXPECT_EQ(CoreValue("Highlights & Shadows", 2), 15);
}

TEST_F(EffectsDialogTest, ATabSwitchEmptiesTheEditorButKeepsThePickedTile) {
    auto& dialog = Open();
    Pick(kvtest::kColorPage, "Contrast");
    EXPECT_EQ(EditorKinds(), std::vector<std::string>{"slider"});
    SwitchTo(kvtest::kArtPage);
    EXPECT_EQ(EditorEffect(), "(none)");
    EXPECT_TRUE(EditorKinds().empty());
    EXPECT_TRUE(Visible(dialog.Editor().Handle()));
    // The page still marks Contrast although the editor no longer shows it, so a checked tile does
    // not mean that its effect is being edited.
    EXPECT_EQ(CheckedTiles(kvtest::kColorPage), std::vector<int>{ui::kFirstTileId});
    // Another tile on that page moves the check.
    SwitchTo(kvtest::kColorPage);
    Pick(kvtest::kColorPage, "Gamma");
    // Gamma is the fifth tile, hence + 4. Comparing the whole list also shows that Contrast lost
    // its check.
    EXPECT_EQ(CheckedTiles(kvtest::kColorPage), std::vector<int>{ui::kFirstTileId + 4});
    EXPECT_EQ(EditorEffect(), "Gamma");
}

// ---- Cancel, save, reset -------------------------------------------------------------------

TEST_F(EffectsDialogTest, CancelRightAfterOpeningAppliesOnlyTheTableAndTransitionOfTheOpening) {
    Open();
    // Drops the calls made while opening, so that what is counted below comes from Cancel alone.
    core_.ClearCalls();
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    // The look-up table and transition pages put their opening state back without comparing.
    EXPECT_EQ(AppliedNames(), (std::vector<std::string>{"LUT", "Transition"}));
    // Every gallery effect was read once to compare it: 8 + 4 + 10 + 1.
    EXPECT_EQ(Records<EffectParamDesc>(CMD_GET_CANVAS_EFFECT).size(), 23u);
}

TEST_F(EffectsDialogTest, CancelPutsBackOnlyTheEffectsThatChanged) {
    effects_.Find("Contrast")->entries[0].value = 70;  // the state at opening need not be the default
    Open();
    Pick(kvtest::kColorPage, "Contrast");
    OnGui([&] { static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls()[0].get())->ApplyPosition(95); });
    SwitchTo(kvtest::kArtPage);
    Pick(kvtest::kArtPage, "Grayscale");
    OnGui([&] { kvtest::MouseClick(dialog_->Editor().EffectControls()[0]->Handle(), {5, 5}); });
    // The slider and the check box write to the core at once, before the dialog ends. These checks
    // make sure there is something to put back.
    ASSERT_NE(CoreValue("Contrast"), 70);
    ASSERT_TRUE(CoreEnabled("Grayscale"));

    core_.ClearCalls();
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    // The effects go back in page order: look-up table, Color & Light, Artistic, transition.
    // Effects that still equal their opening state are read but not applied.
    EXPECT_EQ(AppliedNames(), (std::vector<std::string>{"LUT", "Contrast", "Grayscale", "Transition"}));
    EXPECT_EQ(CoreValue("Contrast"), 70);
    EXPECT_FALSE(CoreEnabled("Grayscale"));
}

// A way of ending the dialog, with the result it must return. The last way has a result of its
// own, so putting the changes back must not depend on kDialogCancel being returned.
TEST_F(EffectsDialogTest, EveryOtherWayOutPutsTheChangesBackLikeCancel) {
    struct Way {
        const char* what;
        std::function<void(ui::CDlgEffects&)> end;
        int result;
    };
    const Way ways[] = {
        {"the close button", [](ui::CDlgEffects& d) { kvtest::MouseClick(d.CloseButton().Handle(), {4, 4}); }, ui::kDialogCancel},
        {"Esc", [](ui::CDlgEffects& d) { d.OnKeyDown(d.Handle(), pui::VK_ESCAPE, true, 1, 0); }, ui::kDialogCancel},
        {"the window manager's close",
         [](ui::CDlgEffects& d) { pui::PostMessage(d.Handle(), pui::WM_SYSCOMMAND, pui::SC_CLOSE, 0); }, 0xF060},
    };
    // The core lives on from round to round while the dialog is opened afresh. Each round ends
    // with Contrast back at 50, which is also where the next one has to start.
    for (const Way& way : ways) {
        Open();
        Pick(kvtest::kColorPage, "Contrast");
        OnGui([&] { static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls()[0].get())->ApplyPosition(95); });
        ASSERT_NE(CoreValue("Contrast"), 50) << way.what;
        OnGui([&] { way.end(*dialog_); });
        EXPECT_EQ(Result(), way.result) << way.what;
        EXPECT_EQ(CoreValue("Contrast"), 50) << way.what;
        Destroy();
    }
}

TEST_F(EffectsDialogTest, SaveAndCloseKeepsTheChanges) {
    Open();
    Pick(kvtest::kColorPage, "Contrast");
    OnGui([&] { static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls()[0].get())->ApplyPosition(95); });
    const float changed = CoreValue("Contrast");
    // The slider's change is in the core already, so saving has nothing left to send. That is why
    // no effect may be applied after Press(1).
    ASSERT_NE(changed, 50);
    core_.ClearCalls();
    Press(1);
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_TRUE(AppliedNames().empty());
    EXPECT_EQ(CoreValue("Contrast"), changed);
}

TEST_F(EffectsDialogTest, ResetPutsEveryEffectToItsDefaultAndCancelBringsBackTheOpeningState) {
    // Contrast and Invert open away from their defaults. This separates the two targets: reset
    // must go to the defaults (50, off), Cancel to the opening state (70, on).
    effects_.Find("Contrast")->entries[0].value = 70;
    effects_.Find("Invert")->enabled = 1;
    auto& dialog = Open();
    Pick(kvtest::kColorPage, "Saturation");
    OnGui([&] { static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls()[0].get())->ApplyPosition(10); });

    core_.ClearCalls();
    Press(ui::kCmdResetEffects);
    // The reset command must come first. The galleries read the core again after it, and reading
    // earlier would show them the old values.
    EXPECT_EQ(core_.Codes().front(), static_cast<uint32_t>(CMD_RESET_CANVAS_EFFECTS));
    EXPECT_EQ(CoreValue("Contrast"), 50);
    EXPECT_EQ(CoreValue("Saturation"), 100);
    EXPECT_FALSE(CoreEnabled("Invert"));
    // Each gallery selected its first tile; the editor stays hidden, bound to the last of them.
    for (const int page : {kvtest::kColorPage, kvtest::kUnsharpPage, kvtest::kArtPage, kvtest::kFramesPage})
        EXPECT_EQ(CheckedTiles(page), std::vector<int>{ui::kFirstTileId}) << page;
    EXPECT_FALSE(Visible(dialog.Editor().Handle()));
    // Vignette is the first tile of Frames, the last gallery page to select one.
    EXPECT_EQ(EditorEffect(), "Vignette");
    // A tab switch shows the editor again, empty.
    SwitchTo(kvtest::kUnsharpPage);
    EXPECT_TRUE(Visible(dialog.Editor().Handle()));
    EXPECT_EQ(EditorEffect(), "(none)");

    core_.ClearCalls();
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    // Saturation is missing on purpose. It opened at its default of 100, and the reset has already
    // brought it back there, so Cancel finds no difference. Contrast (50 against 70) and Invert
    // (off against on) do differ.
    EXPECT_EQ(AppliedNames(), (std::vector<std::string>{"LUT", "Contrast", "Invert", "Transition"}));
    EXPECT_EQ(CoreValue("Contrast"), 70);
    EXPECT_EQ(CoreValue("Saturation"), 100);
    EXPECT_TRUE(CoreEnabled("Invert"));
}

// ---- The live preview ----------------------------------------------------------------------

// Notes, when the dialog's own preview command arrives, whether the dialog was already on
// screen and its preview still hidden.
class ProbedDialog : public ui::CDlgEffects {
public:
    void OnCommand(ui::WindowHandle window, int id, ui::WindowHandle control, int notifyCode) override {
        // Both states are read before the base class handles the command, because handling it is
        // what shows the preview.
        if (id == ui::kCmdShowLivePreview) {
            dialogShownAtCommand = pui::IsWindowVisible(Handle());
            previewShownAtCommand = pui::IsWindowVisible(LivePreview().Handle());
        }
        ui::CDlgEffects::OnCommand(window, id, control, notifyCode);
    }
    // Both flags start at the opposite of what the test expects, so it also fails if the command
    // never arrives.
    bool dialogShownAtCommand = false;
    bool previewShownAtCommand = true;
};

TEST_F(EffectsDialogTest, ThePreviewIsAttachedShownOnScreenAndDetachedBeforeTheCoreHearsTheEnd) {
    auto& dialog = Open<ProbedDialog>();
    // The handle is copied now because it is still needed after Destroy, when the dialog can no
    // longer be asked for it.
    const auto preview = dialog.LivePreview().Handle();
    ASSERT_NE(preview, pui::kNoWindow);
    EXPECT_TRUE(dialog.dialogShownAtCommand);
    EXPECT_FALSE(dialog.previewShownAtCommand);
    EXPECT_TRUE(Visible(preview));
    Press(2);
    Result();
    // Destroyed before the calls are read, so anything sent to the core on the way down is part of
    // the sequence as well.
    Destroy();

    std::vector<std::pair<uint32_t, uint64_t>> sequence;  // preview actions and command 86
    for (const auto& call : core_.Calls()) {
        const bool previewAction = call.code == ACTION_ATTACH_PREVIEW_WINDOW || call.code == ACTION_DETACH_PREVIEW_WINDOW;
        // any_cast throws on an empty record, so has_value is tested first.
        if (call.kind == kvtest::FakeCore::Kind::kAction && previewAction && call.record.has_value()) {
            // The main window's own scene preview is attached too; only the dialog's counts here.
            const auto ref = std::any_cast<PreviewWindowRef>(call.record);
            if (ref.window != preview) continue;
            EXPECT_EQ(ref.sceneId, "");  // the active scene
            sequence.emplace_back(call.code, ref.window);
        }
        else if (call.code == CMD_EFFECTS_DIALOG_CLOSED)
            sequence.emplace_back(call.code, 0);
    }
    // The whole sequence is compared, so a second attach or detach of this window fails as surely
    // as a wrong order. The closing command carries no window and is noted with 0.
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {{ACTION_ATTACH_PREVIEW_WINDOW, preview},
                                                                  {ACTION_DETACH_PREVIEW_WINDOW, preview},
                                                                  {CMD_EFFECTS_DIALOG_CLOSED, 0}};
    EXPECT_EQ(sequence, expected);
}

TEST_F(EffectsDialogTest, TheMainWindowsCommandRunsTheDialogModally) {
    // Posted, not sent: a sent command would return only when the modal dialog has ended, and the
    // test could not go on to look at it.
    OnGui([&] { pui::PostMessage(MainHandle(), pui::WM_COMMAND, ui::kCmdOpenCanvasEffects, 0); });
    ui::CDialog* open = nullptr;
    // The dialog appears some time after the post, so the queue gets up to 300 turns. The cast
    // gives null while no modal dialog, or one of another kind, is innermost.
    for (int i = 0; i < 300 && !open; ++i) OnGui([&] { open = dynamic_cast<ui::CDlgEffects*>(ui::CDialog::InnermostModal()); });
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(MainEnabled());
    // The pointer is not used after this command, since the dialog ends and is destroyed behind
    // it.
    OnGui([&] { ui::SendCommand(open->Handle(), 2, 0, pui::kNoWindow); });
    // Bounded as well, so a dialog that refuses to close ends in a failed check rather than a test
    // that hangs.
    for (int i = 0; i < 300 && ui::CDialog::InnermostModal(); ++i) kvtest::FlushGuiQueue();
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(MainEnabled());
    const auto codes = core_.Codes();  // and destroyed
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<uint32_t>(CMD_EFFECTS_DIALOG_CLOSED)), codes.end());
}

// ---- Careless core -------------------------------------------------------------------------

TEST_F(EffectsDialogTest, ACoreThatThrowsLeavesTheDialogWorking) {
    // Replaces the fake's answer to the list command before the dialog opens, so the exception
    // meets the dialog while it is being built.
    core_.OnCommand<std::vector<EffectParamDesc>>(CMD_LIST_CANVAS_EFFECTS, [](std::vector<EffectParamDesc>&) -> int64_t {
        throw std::runtime_error("list failed");
    });
    auto& dialog = Open();
    OnGui([&] { EXPECT_EQ(dialog.TabbedPanel()->Pages().size(), 6u); });
    // -1 stands for no such tile: the pages exist but have no effects from the core. Cancel must
    // still end the dialog with nothing to compare.
    EXPECT_EQ(TileOf(kvtest::kColorPage, "Contrast"), -1);
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

TEST_F(EffectsDialogTest, AnEffectTheCoreFailsOnIsLeftAndTheOthersGoBack) {
    Open();
    for (const char* name : {"Contrast", "Brightness"}) {
        Pick(kvtest::kColorPage, name);
        OnGui([&] { static_cast<ui::CSliderControl*>(dialog_->Editor().EffectControls()[0].get())->ApplyPosition(90); });
    }
    // The moved value, not the default. Contrast cannot be put back once the core fails on it, so
    // this is what must still be there at the end.
    const float contrast = CoreValue("Contrast");
    effects_.FailOn("Contrast");
    Pick(kvtest::kColorPage, "Contrast");  // its slider cannot read the core: shown all the same
    EXPECT_EQ(EditorKinds(), std::vector<std::string>{"slider"});
    Press(2);
    EXPECT_EQ(Result(), ui::kDialogCancel);
    EXPECT_EQ(CoreValue("Contrast"), contrast);
    // Brightness comes after Contrast in the page's list, so its return to 100 shows that the
    // failure did not stop the loop.
    EXPECT_EQ(CoreValue("Brightness"), 100);
}

// ---- Geometry ------------------------------------------------------------------------------

class EffectsDialogScaleTest : public EffectsDialogTest, public ::testing::WithParamInterface<int> {
protected:
    // The main window is built at the scale in use when SetUp runs.
    kvtest::DpiOverride dpi_{GetParam()};
};

TEST_P(EffectsDialogScaleTest, DialogPreviewAndEditorHaveThePartsSizes) {
    const double s = GetParam() / 100.0;
    // Cuts off the fraction, and each part is scaled on its own before the parts are added. A
    // layout that scaled a finished sum instead could be a pixel off at scales where parts are not
    // whole.
    const auto at = [s](int value) { return static_cast<int>(value * s); };
    auto& dialog = Open();
    OnGui([&] {
        // If the bounds cannot be had, the empty rectangle makes the size checks fail instead of
        // reading an empty optional.
        const auto bounds = pui::GetWindowBounds(dialog.Handle()).value_or(pui::Rect{});
        EXPECT_EQ(bounds.width, at(1076));
        EXPECT_EQ(bounds.height, at(672));
        EXPECT_EQ(dialog.LivePreview().GetBoundsInParent(), (ui::Bounds{at(1076) - at(24) - at(320), at(72), at(320), at(180)}));
        // The editor starts 8 below the preview and fills the height that is left above the
        // buttons. At 100 % that is y = 72 + 180 + 8 = 260 and a height of 672 - 36 - 32 - 260 =
        // 344; at 150 %, y = 390 and a height of 516.
        const int editorY = at(72) + at(180) + at(8);
        EXPECT_EQ(dialog.Editor().GetBoundsInParent(),
                  (ui::Bounds{at(1076) - at(24) - at(320), editorY, at(320), at(672) - at(36) - at(32) - editorY}));
        EXPECT_EQ(dialog.TabbedPanel()->GetBoundsInParent(), (ui::Bounds{at(2), at(2), at(728), at(668)}));
        EXPECT_EQ(dialog.FindControl(1)->GetBoundsInParent(), (ui::Bounds{at(800), at(616), at(120), at(32)}));
        // The second button ends at 932 + 120 = 1052, which leaves the same margin of 24 on the
        // right that the preview and editor keep. The first one ends 12 before it.
        EXPECT_EQ(dialog.FindControl(2)->GetBoundsInParent(), (ui::Bounds{at(932), at(616), at(120), at(32)}));
        // On the screen, whole.
        const auto screen = pui::GetNearestScreenAreas(dialog.Handle())->work;
        // At 150 % the dialog measures 1614 x 1008, so these four checks need a work area at least
        // that large.
        EXPECT_GE(bounds.x, screen.x);
        EXPECT_GE(bounds.y, screen.y);
        EXPECT_LE(bounds.x + bounds.width, screen.x + screen.width);
        EXPECT_LE(bounds.y + bounds.height, screen.y + screen.height);
    });
}

// Each scale is a test of its own with a new fixture. Its dpi_ member is constructed with the
// fixture, before GoogleTest calls SetUp, so the main window already gets the right scale.
INSTANTIATE_TEST_SUITE_P(Scales, EffectsDialogScaleTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
