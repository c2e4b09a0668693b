// The quick-adjust window of the canvas panel inside the running main window, with a fake core
// that keeps the 25 canvas effects of a real canvas: its sliders and layout at 100 % and 150 %,
// double click and reset, Enter, Esc and the close button, the hand-over to the effects dialog,
// the refresh on a scene switch, and stepping aside while the channel list shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/screen.h"
#include "tests/tools/canvas_effect_catalogue.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_effects.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_effects.h"
#include "view/dialogs/wnd_adjust.h"
#include "view/mainwindow/canvas_panel.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

// These tests act on the quick-adjust window through clicks, keys and messages, then compare what
// it shows with the values the fake core holds. The list in effects_ is filled before the main
// window starts, and a window made later builds its sliders from that list. Two helpers look at
// the core's side of a value and two at the window's side, so a test can tell a moved slider from
// a changed effect. The tests run on a thread of their own; work on the windows is handed over
// with OnGui, and results come back in captured locals. A slider can be looked up only after the
// window was opened.
class QuickAdjustTest : public kvtest::RunningUi {
protected:
    void SetUp() override {
        // The handlers are in place before RunningUi::SetUp starts the UI thread, so a call made
        // while the main window comes up already finds them.
        core_.OnAction<PreviewWindowRef>(ACTION_ATTACH_PREVIEW_WINDOW);
        core_.OnAction<PreviewWindowRef>(ACTION_DETACH_PREVIEW_WINDOW);
        core_.OnBareCommand(CMD_EFFECTS_DIALOG_CLOSED, [] { return 1; });
        for (EffectParamDesc& effect : kvtest::CanvasEffectCatalogue()) effects_.Add(std::move(effect));
        RunningUi::SetUp();
    }
    void TearDown() override {
        // The window is hidden while the UI still runs; RunningUi::TearDown stops the UI thread
        // and clears g_view.
        OnGui([&] { Panel().QuickAdjustWindow().Show(false); });
        RunningUi::TearDown();
    }

    ui::CCanvasPanel& Panel() { return Main().CanvasPanel(); }
    ui::CWndAdjust& Adjust() { return Panel().QuickAdjustWindow(); }
    // The click goes to the real button, which toggles: with the window open this call hides it.
    // Where the state is not known, ask AdjustVisible first.
    void ClickQuickAdjust() {
        OnGui([&] { kvtest::MouseClick(Panel().QuickAdjustButton().Handle(), {4, 4}); });
    }
    bool AdjustVisible() {
        bool visible = false;
        // A window that was never made has no handle. That test stands first, so IsWindowVisible
        // is asked about a real window only.
        OnGui([&] { visible = Adjust().Handle() != pui::kNoWindow && pui::IsWindowVisible(Adjust().Handle()); });
        return visible;
    }
    // Captions are copied out in window order, groups first and sliders within them, so a
    // comparison with a literal checks the order as well as the content.
    Groups SliderGroups() {
        Groups groups;
        OnGui([&] {
            for (const auto& [name, sliders] : Adjust().Groups()) {
                std::vector<std::string> names;
                for (const auto& slider : sliders) names.push_back(slider->Text());
                groups.emplace_back(name, names);
            }
        });
        return groups;
    }
    // The caption must match exactly. This helper does not go to the GUI thread by itself, so call
    // it inside OnGui. The reference points to a control the window owns, so do not keep it beyond
    // the window.
    ui::CSliderControl& Slider(const std::string& name) {
        for (const auto& [group, sliders] : Adjust().Groups())
            for (const auto& slider : sliders)
                if (slider->Text() == name) return *slider;
        throw std::runtime_error("no slider " + name);
    }
    // This reads the effect list of the fake core and not the slider, so an expectation shows that
    // a change arrived there. The effect must be listed, since the result of Find is used
    // directly; an entry name that is not found gives 0.
    float CoreValue(const std::string& effect, const std::string& entry) {
        float value = 0;
        OnGui([&] {
            for (const EffectParamEntry& e : effects_.Find(effect)->entries)
                if (e.name == entry) value = e.value;
        });
        return value;
    }
    // The value is written behind the window's back: nothing is posted. Set it before the window
    // is first opened, or follow it with a message that makes an open window refresh.
    void SetCoreValue(const std::string& effect, const std::string& entry, float value) {
        OnGui([&] {
            for (EffectParamEntry& e : effects_.Find(effect)->entries)
                if (e.name == entry) e.value = value;
        });
    }

    // As a member of the derived class it is built after the base's core_, which it is attached
    // to, and destroyed before it.
    kvtest::FakeEffects effects_{core_};
};

// ---- Layout at both scales ---------------------------------------------------------------

struct LayoutCase {
    int scale;
    int width;
    int firstSliderY;
    int pitch;
    // One line between neighbouring groups. At 100 % three sliders from 80 end at 200 and the line
    // follows 16 lower, at 216; the next group starts at 232, and 232 + 4 * 40 + 16 = 408.
    std::vector<int> separators;
    // Ten sliders and two separators at 100 %: 80 + 10 * 40 + 2 * 32 + 16 = 560.
    int effectsButtonY;
    // 46 below the top of the effects button at 100 %, 560 + 46 = 606, and 69 at 150 %, 840 + 69 =
    // 909.
    int height;
};

// GoogleTest finds this by argument lookup and prints the scale for a parameter, instead of the
// raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.scale; }

class QuickAdjustLayoutTest : public QuickAdjustTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // The override has to exist before SetUp, because RunningUi builds the main window at the
    // scale it reads there. A member lives until after TearDown, so the whole test stays at one
    // scale.
    QuickAdjustLayoutTest() : dpi_(GetParam().scale) {}
    kvtest::DpiOverride dpi_;
};

TEST_P(QuickAdjustLayoutTest, OpensUnderItsButtonWithEveryKnownSliderInItsGroup) {
    const LayoutCase& c = GetParam();
    ClickQuickAdjust();
    ASSERT_TRUE(AdjustVisible());
    EXPECT_EQ(SliderGroups(), (Groups{{"Colors", {"Red", "Green", "Blue"}},
                                      {"Intensity", {"Contrast", "Brightness", "Saturation", "Gamma"}},
                                      {"Unsharp", {"Sharpen", "Blur", "Skin Smoother"}}}));
    // ASSERT_TRUE returns from this lambda only. That is enough here, since the checks that use
    // the bounds stand inside it.
    OnGui([&] {
        const auto window = pui::GetWindowBounds(Adjust().Handle());
        ASSERT_TRUE(window);
        EXPECT_EQ(window->width, c.width);
        EXPECT_EQ(window->height, c.height);
        // Its top-right corner under the button's, unless the screen's edge is nearer.
        const auto button = pui::GetWindowBounds(Panel().QuickAdjustButton().Handle());
        // The button's bounds are relative to the panel, while those of the window are on the
        // screen, so the button's lower right corner is converted through the panel first.
        const auto corner = pui::ClientToScreen(Panel().Handle(), {button->x + button->width, button->y + button->height});
        const auto screen = pui::GetNearestScreenAreas(Adjust().Handle());
        ASSERT_TRUE(screen);
        const pui::Rect& work = screen->work;
        EXPECT_EQ(window->x, corner->x - c.width);
        // The gap is 8 at 100 % and 12 at 150 %. A window that would pass the bottom is moved up
        // to end there: with a work area from 0 to 768 and a height of 606, y is at most 162.
        EXPECT_EQ(window->y, std::min(corner->y + 8 * c.scale / 100, work.y + work.height - c.height));
        EXPECT_GE(window->x, work.x);
        EXPECT_LE(window->x + window->width, work.x + work.width);
        EXPECT_LE(window->y + window->height, work.y + work.height);

        int expectedY = c.firstSliderY;
        std::vector<int> ys;
        for (const auto& [group, sliders] : Adjust().Groups())
            for (const auto& slider : sliders) {
                const auto bounds = pui::GetWindowBounds(slider->Handle());
                ys.push_back(bounds->y);
                EXPECT_EQ(bounds->height, 32 * c.scale / 100) << slider->Text();
            }
        // The first two sliders are both in Colors, so no separator adds to the distance between
        // them.
        EXPECT_EQ(ys[1] - ys[0], c.pitch);
        EXPECT_EQ(ys[0], expectedY);
        EXPECT_EQ(Adjust().SeparatorPositions(), c.separators);
        EXPECT_EQ(pui::GetWindowBounds(Adjust().EffectsButton().Handle())->y, c.effectsButtonY);
        EXPECT_EQ(Adjust().EffectsButton().Text(), "Canvas Effects...");
        // The reset button sits left of the close button, as large as it.
        const auto reset = pui::GetWindowBounds(Adjust().ResetButton().Handle());
        // At 100 % the right edge lies at 272 - 40 = 232 and the left one at 220; at 150 % they
        // lie at 348 and 330.
        EXPECT_EQ(reset->x + reset->width, c.width - 40 * c.scale / 100);
        EXPECT_EQ(reset->width, 12 * c.scale / 100);
    });
}

// The second row is the first times 1.5, written out as literals, so the expected values do not
// pass through the scaling they check. The last argument names the tests by their scale.
INSTANTIATE_TEST_SUITE_P(Scales, QuickAdjustLayoutTest,
                         ::testing::Values(LayoutCase{100, 272, 80, 40, {216, 408}, 560, 606},
                                           LayoutCase{150, 408, 120, 60, {324, 612}, 840, 909}),
                         [](const auto& info) { return std::to_string(info.param.scale); });

// A window takes its sliders from the list when it is made, so each case fills the list first and
// then makes a window of its own.
TEST_F(QuickAdjustTest, SlidersFollowTheCanvasListAndEmptyGroupsAreLeftOut) {
    struct Case {
        const char* what;
        std::vector<EffectParamDesc> effects;
        Groups groups;
        size_t separators;
        int effectsButtonY;
    };
    // Blue stands before Red here, and the expected group keeps that order. Alpha matches no known
    // slider and gets none.
    EffectParamDesc balance = kvtest::MakeEffect(
        "Color Balance", {kvtest::Param("Blue", -100, 100, 0), kvtest::Param("Alpha", -100, 100, 0),
                          kvtest::Param("Red", -100, 100, 0)});
    // With nothing listed the button stands at 80 + 16 = 96. In the second case "blur" gives no
    // slider and "Blur" does, and the empty Intensity group takes no room: two sliders, one
    // separator and one slider give 248.
    const Case cases[] = {
        {"nothing listed", {}, {}, 0, 96},
        {"names compare with case",
         {kvtest::MakeEffect("blur", {kvtest::Param("Amount", 0, 20, 0)}), balance,
          kvtest::MakeEffect("Blur", {kvtest::Param("Amount", 0, 20, 0)})},
         {{"Colors", {"Blue", "Red"}}, {"Unsharp", {"Blur"}}},
         1,
         80 + 2 * 40 + 32 + 40 + 16},
    };
    for (const Case& c : cases) {
        effects_.Clear();
        for (const EffectParamDesc& effect : c.effects) effects_.Add(effect);
        std::unique_ptr<ui::CWndAdjust> made;
        OnGui([&] {
            made = std::make_unique<ui::CWndAdjust>();  // as the canvas panel makes it
            ASSERT_TRUE(made->CreateDialogWindow());
            EXPECT_TRUE(made->Init());
        });
        ui::CWndAdjust& adjust = *made;
        OnGui([&] {
            Groups shown;
            for (const auto& [name, sliders] : adjust.Groups()) {
                std::vector<std::string> names;
                for (const auto& slider : sliders) names.push_back(slider->Text());
                shown.emplace_back(name, names);
            }
            EXPECT_EQ(shown, c.groups) << c.what;
            EXPECT_EQ(adjust.SeparatorPositions().size(), c.separators) << c.what;
            EXPECT_EQ(pui::GetWindowBounds(adjust.EffectsButton().Handle())->y, c.effectsButtonY) << c.what;
            EXPECT_EQ(adjust.FilledHeight(), c.effectsButtonY + 16 + 30) << c.what;
        });
        // The window is destroyed on the GUI thread, where it was made; left to the end of the
        // loop body it would go on the test thread.
        OnGui([&] { made.reset(); });
    }
}

// ---- What the user does -------------------------------------------------------------------

TEST_F(QuickAdjustTest, ADoubleClickResetsOneSliderAndTheResetButtonAll) {
    // The values are moved away from their defaults before the first click, so each reset below
    // has something to undo.
    for (const char* channel : {"Red", "Green", "Blue"}) SetCoreValue("Color Balance", channel, 40);
    SetCoreValue("Contrast", "Amount", 90);
    ClickQuickAdjust();
    OnGui([&] { kvtest::MouseDoubleClick(Slider("Blue").Handle(), {5, 5}); });
    EXPECT_EQ(CoreValue("Color Balance", "Blue"), 0);
    EXPECT_EQ(CoreValue("Color Balance", "Red"), 40);
    EXPECT_EQ(CoreValue("Contrast", "Amount"), 90);
    OnGui([&] { kvtest::MouseClick(Adjust().ResetButton().Handle(), {3, 3}); });
    EXPECT_EQ(CoreValue("Color Balance", "Red"), 0);
    EXPECT_EQ(CoreValue("Color Balance", "Green"), 0);
    // A reset goes to the entry's own default, which is 50 for Contrast and 0 for the colours.
    EXPECT_EQ(CoreValue("Contrast", "Amount"), 50);
    EXPECT_TRUE(AdjustVisible());
}

TEST_F(QuickAdjustTest, TheButtonTogglesEnterChangesNothingEscCloseAndDismissHide) {
    struct Way {
        const char* what;
        std::function<void(ui::CWndAdjust&)> act;
        bool visibleAfter;
    };
    const Way ways[] = {
        {"Enter", [](ui::CWndAdjust& a) { a.OnKeyDown(a.Handle(), pui::VK_RETURN, true, 1, 0); }, true},
        {"OK", [](ui::CWndAdjust& a) { ui::SendCommand(a.Handle(), ui::kCmdDialogOk, 0, pui::kNoWindow); }, true},
        {"Esc", [](ui::CWndAdjust& a) { a.OnKeyDown(a.Handle(), pui::VK_ESCAPE, true, 1, 0); }, false},
        {"the close button", [](ui::CWndAdjust& a) { kvtest::MouseClick(a.CloseButton().Handle(), {3, 3}); }, false},
        {"the panel's dismissal", [this](ui::CWndAdjust&) { Panel().Dismiss(); }, false},
    };
    ClickQuickAdjust();
    // The handle is kept to show that the window is hidden and shown again, not destroyed and
    // rebuilt.
    const pui::WindowHandle made = Adjust().Handle();
    for (const Way& way : ways) {
        // Enter and OK leave the window open for the next turn. Since the click toggles, clicking
        // without this test would close it.
        if (!AdjustVisible()) ClickQuickAdjust();
        ASSERT_TRUE(AdjustVisible()) << way.what;
        OnGui([&] { way.act(Adjust()); });
        EXPECT_EQ(AdjustVisible(), way.visibleAfter) << way.what;
        EXPECT_EQ(Adjust().Handle(), made) << way.what;  // never made again
    }
    // The last way in the table hid the window, so this click shows it and the next one hides it.
    ClickQuickAdjust();
    EXPECT_TRUE(AdjustVisible());
    ClickQuickAdjust();
    EXPECT_FALSE(AdjustVisible());
    // Made once: the canvas's effects were listed by the first click only.
    const std::vector<uint32_t> codes = core_.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<uint32_t>(CMD_LIST_CANVAS_EFFECTS)), 1);
}

TEST_F(QuickAdjustTest, CanvasEffectsHidesTheWindowAndTheMainWindowOpensTheDialog) {
    ClickQuickAdjust();
    OnGui([&] { kvtest::MouseClick(Adjust().EffectsButton().Handle(), {5, 5}); });
    ui::CDialog* open = nullptr;
    // The dialog opens some time after the click, so the test polls. The cast gives null while
    // there is no modal dialog or a different one, and after 300 rounds the assertion below
    // reports the failure.
    for (int i = 0; i < 300 && !open; ++i) OnGui([&] { open = dynamic_cast<ui::CDlgEffects*>(ui::CDialog::InnermostModal()); });
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(AdjustVisible());
    OnGui([&] { ui::SendCommand(open->Handle(), 2, 0, pui::kNoWindow); });
    // The dialog's nested loop needs further turns of the queue to unwind, and the test must not
    // end while it runs.
    for (int i = 0; i < 300 && ui::CDialog::InnermostModal(); ++i) kvtest::FlushGuiQueue();
    EXPECT_FALSE(AdjustVisible());
}

TEST_F(QuickAdjustTest, ASceneSwitchMovesTheSlidersToThatScenesValues) {
    ClickQuickAdjust();
    int before = 0;
    OnGui([&] { before = Slider("Saturation").Position(); });
    // The open window is not told about this change, so the slider keeps its old place until the
    // message below arrives.
    SetCoreValue("Saturation", "Amount", 200);  // the other scene's canvas
    OnGui([&] { pui::PostMessage(Panel().Handle(), ui::WM_SCENE_ACTIVATED, 0, 0); });
    kvtest::FlushGuiQueue();
    OnGui([&] {
        // This guards the next check: had the slider stood at 100 from the start, reading 100
        // would prove no refresh. The position is on a scale of its own, where the value 200 lies
        // at 100.
        EXPECT_NE(Slider("Saturation").Position(), before);
        EXPECT_EQ(Slider("Saturation").Position(), 100);
    });
}

TEST_F(QuickAdjustTest, TheChannelListHidesTheWindowWhileItShowsAndBringsItBackAfter) {
    auto& list = *Main().TopBar().ChannelList();
    // A window the user hid stays hidden when the list goes.
    OnGui([&] { list.Run(); });
    OnGui([&] { list.Show(false); });
    EXPECT_FALSE(AdjustVisible());

    // Now the window is open when the list runs, so the end of the list has to bring it back,
    // unlike in the round before.
    ClickQuickAdjust();
    OnGui([&] { list.Run(); });
    EXPECT_FALSE(AdjustVisible());
    OnGui([&] { list.Show(false); });
    EXPECT_TRUE(AdjustVisible());
    // Twice in a row.
    OnGui([&] { list.Run(); });
    // The window was last shown by the list's end and not by a click, and it has to count as open
    // all the same.
    EXPECT_FALSE(AdjustVisible());
    OnGui([&] { list.Show(false); });
    EXPECT_TRUE(AdjustVisible());
}

}  // namespace
