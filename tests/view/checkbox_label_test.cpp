// The effect check box and its two core requests, and labels as text and as links.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/logfile.h"
#include "platform/ui/recording_shell.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/checkbox.h"
#include "view/label.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// The request that reads the effect's flag; the one below writes it. The tests check the order of
// these codes, because the box must read back after it writes.
constexpr uint32_t kGetCanvasEffect = 66;
constexpr uint32_t kApplyCanvasEffect = 67;

// The core's side: one effect whose flag the core keeps; `refuse` keeps it off.
class CheckboxTest : public ::testing::Test {
protected:
    // The handlers are in place before SetEffect, so a request made from then on finds an answer.
    // They read and write the fixture's own fields, which lets a test change the core's state
    // between steps.
    CheckboxTest() {
        rig_.Core().OnCommand<EffectParamDesc>(kGetCanvasEffect, [this](EffectParamDesc& e) {
            if (e.name == "Sepia") e.enabled = coreEnabled_;
            return 1;
        });
        rig_.Core().OnCommand<EffectParamDesc>(kApplyCanvasEffect, [this](EffectParamDesc& e) {
            // A refusal still returns 1, as success does, so the box can notice it only by reading
            // the flag again.
            if (!refuse_) coreEnabled_ = e.enabled;
            return 1;
        });
        EffectParamDesc sepia;
        sepia.name = "Sepia";
        box_.SetEffect(sepia);
    }

    kvtest::UiRig rig_;
    ui::CCheckbox box_;
    // The member order matters: the closer needs a finished box_, and being declared later it is
    // destroyed before the box and the rig.
    kvtest::CloseOnGui boxCloser_{box_};
    uint8_t coreEnabled_ = 0;
    bool refuse_ = false;
};

TEST_F(CheckboxTest, AClickAppliesTheFlippedFlagThenReadsItBack) {
    OnGui([&] { ASSERT_TRUE(box_.Create(rig_.Parent(), {10, 10, 240, 32})); });
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kGetCanvasEffect}));
    EXPECT_EQ(rig_.Core().RecordAt<EffectParamDesc>(0).name, "Sepia");
    EXPECT_EQ(box_.CaptionText(), "Enable \"Sepia\" effect");
    EXPECT_FALSE(box_.IsChecked());
    // Empties the call list, so that record 0 below is the first request of the click and not the
    // read made earlier.
    rig_.Core().ClearCalls();

    OnGui([&] {
        pui::ShowWindow(box_.Handle(), true);
        kvtest::MouseClick(box_.Handle(), {5, 5});
    });
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kApplyCanvasEffect, kGetCanvasEffect}));
    // The box was off, so the apply request carries 1. The caption then offers the opposite
    // action, "Disable".
    EXPECT_EQ(rig_.Core().RecordAt<EffectParamDesc>(0).enabled, 1);
    EXPECT_TRUE(box_.IsChecked());
    EXPECT_EQ(box_.CaptionText(), "Disable \"Sepia\" effect");
    kvtest::KeepPng(kvtest::GrabWindow(box_.Handle()), "checkbox_checked");
    EXPECT_TRUE(rig_.Commands().empty());  // the parent hears nothing of it
}

TEST_F(CheckboxTest, TheBoxShowsWhatTheCoreKeptAndResetsToItsDefault) {
    OnGui([&] { ASSERT_TRUE(box_.Create(rig_.Parent(), {10, 10, 240, 32})); });
    refuse_ = true;
    // Calls the handler directly, with no press before it: the release alone flips the flag.
    OnGui([&] { box_.OnLButtonUp(box_.Handle(), 5, 5, 0); });
    // The box asked for 1, but the core kept 0, and the read-back wins over what was asked.
    EXPECT_FALSE(box_.IsChecked());
    refuse_ = false;
    // Changes the core's flag without telling the box, which still shows off. The reset below must
    // therefore send its 0 even though the box already looks like its default.
    coreEnabled_ = 1;
    box_.SetDefault(false);
    rig_.Core().ClearCalls();
    OnGui([&] { box_.ResetToDefault(); });
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kApplyCanvasEffect, kGetCanvasEffect}));
    EXPECT_EQ(rig_.Core().RecordAt<EffectParamDesc>(0).enabled, 0);
    EXPECT_FALSE(box_.IsChecked());
    EXPECT_EQ(box_.GetPreferredSize(), (ui::ThemeSize{240, 32}));
}

class LabelTest : public ::testing::Test {
protected:
    // The id and notify value are set before the window is made, since the id also becomes the
    // window's own id. Each test sets its text, style or link before calling this.
    void Create(ui::CLabel& label) {
        label.SetCommandId(8193);
        label.SetNotifyValue(3);
        OnGui([&] {
            ASSERT_TRUE(label.Create(rig_.Parent(), {10, 10, 200, 24}));
            pui::ShowWindow(label.Handle(), true);
        });
    }
    kvtest::UiRig rig_;
    // Programs the label would start are recorded here, so a test can tell an opened link from a
    // command sent to the parent.
    pui::RecordingShell shell_;
};

TEST_F(LabelTest, APlainLabelSendsItsCommandAndKeepsTheArrow) {
    ui::CLabel label;
    kvtest::CloseOnGui labelCloser(label);
    EXPECT_EQ(label.TextColorId(), 56);
    EXPECT_EQ(label.SelectedTextColorId(), 56);
    Create(label);
    OnGui([&] {
        EXPECT_EQ(pui::GetWindowId(label.Handle()), 8193u);
        // The cursor is checked after a move over the label, as that is when it is chosen.
        kvtest::MouseMove(label.Handle(), {5, 5});
        EXPECT_EQ(pui::GetWindowCursor(label.Handle()), pui::CursorShape::kArrow);
        kvtest::MouseClick(label.Handle(), {5, 5});
    });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, 8193);
    EXPECT_EQ(rig_.Commands()[0].notifyCode, 3);
    EXPECT_EQ(rig_.Commands()[0].control, label.Handle());
    EXPECT_TRUE(shell_.Commands().empty());
}

TEST_F(LabelTest, ALinkShowsTheHandAndOpensItsAddressInsteadOfACommand) {
    ui::CLabel label;
    kvtest::CloseOnGui labelCloser(label);
    label.SetText("Help");
    label.SetLinkAddress("https://example.org/help/multi-streaming/");
    Create(label);
    OnGui([&] {
        kvtest::MouseMove(label.Handle(), {5, 5});
        EXPECT_EQ(pui::GetWindowCursor(label.Handle()), pui::CursorShape::kHand);
        // A press alone opens the link; no release is sent in this test.
        kvtest::MousePress(label.Handle(), {5, 5});
    });
    // The address is handed to the opener as a single argument, unchanged, and the parent gets no
    // command although the label has an id.
    EXPECT_EQ(shell_.Commands(), (std::vector<pui::ShellCommand>{
                                     {pui::kXdgOpen, {"https://example.org/help/multi-streaming/"}}}));
    EXPECT_TRUE(rig_.Commands().empty());
    kvtest::KeepPng(kvtest::GrabWindow(label.Handle()), "label_link");
}

TEST_F(LabelTest, ALinkThatIsNoWebAddressIsNotOpened) {
    ui::CLabel label;
    kvtest::CloseOnGui labelCloser(label);
    label.SetLinkAddress("file:///etc/passwd");
    Create(label);
    OnGui([&] { kvtest::MousePress(label.Handle(), {5, 5}); });
    // A refused link does nothing else: it neither starts a program nor falls back to sending the
    // label's command.
    EXPECT_TRUE(shell_.Commands().empty());
    EXPECT_TRUE(rig_.Commands().empty());
    std::stringstream log;
    // Binary mode keeps the line end as written, so the search can include "\r\n". The text is
    // searched for, not compared whole, because the log may hold other lines.
    log << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    EXPECT_NE(log.str().find("Not opening \"file:///etc/passwd\": only http and https links are opened\r\n"),
              std::string::npos);
}

TEST_F(LabelTest, StyleOneIsALinkLookThatStillSendsItsCommand) {
    ui::CLabel label;
    kvtest::CloseOnGui labelCloser(label);
    // The style changes the look and the cursor only. No link address is set, so the press below
    // sends the command.
    label.SetStyle(1);
    label.SetText("More");
    Create(label);
    OnGui([&] {
        kvtest::MouseMove(label.Handle(), {5, 5});
        EXPECT_EQ(pui::GetWindowCursor(label.Handle()), pui::CursorShape::kHand);
        kvtest::MousePress(label.Handle(), {5, 5});
    });
    EXPECT_EQ(rig_.Commands().size(), 1u);
    // Underlined: a line in the text colour below the middle.
    const QImage picture = kvtest::GrabWindow(label.Handle());
    bool underline = false;
    // Looks down column 1 from row 13 to row 23, the lower half of a 24 pixel label, and stops at
    // the first pixel in the text colour.
    for (int y = 13; y < 24 && !underline; ++y) underline = kvtest::PixelRgb(picture, 1, y) == 0x7B7B7Bu;
    EXPECT_TRUE(underline);
}

}  // namespace
