// The channel settings dialog over the running main window with the real preset store: the
// three checks in order with the Custom rule, the two preset modes and the summary texts.
#include <gtest/gtest.h>

#include "tests/view/dialogs/encoder_form_fixture.h"
#include "view/dialogs/dlg_stream_basic.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using ui::CDlgStreamBasic;

// Opens the channel settings dialog once per scenario, types into it, presses its buttons and
// compares the message boxes, focus, result and summary texts that follow. OpenBasic makes the
// dialog and starts its modal run, OnGui carries each step that touches its controls, and Result()
// gives the code it ended with. The fixture's dialogs_, runs_ and boxes_ are shared by all steps
// of a test, and boxes_ keeps growing, so box counts are compared with a count taken earlier. The
// last test needs no window and checks ui::PresetSummary alone.
class StreamBasicDialogTest : public kvtest::EncoderFormTest {
protected:
    // Made with the opener's settings, then run modally; the fixture ends and destroys it.
    CDlgStreamBasic& OpenBasic(bool custom, const std::string& sid = {}) {
        // The service and the preset SID are set before StartModal, so the dialog already has them
        // when its controls come up.
        OnGui([&] {
            auto dialog = std::make_unique<CDlgStreamBasic>();
            dialog->SetService("IDI_STREAM_CUSTOM", "Custom", custom);
            dialog->SetPresetSid(sid);
            dialogs_.push_back(std::move(dialog));
        });
        // The reference stays valid when dialogs_ grows later: the vector moves its unique_ptrs,
        // not the dialogs they own.
        auto& dialog = static_cast<CDlgStreamBasic&>(*dialogs_.back());
        runs_.push_back(StartModal(dialog));
        return dialog;
    }
    // Asks the window and not the control object. The id must exist in the dialog, because the
    // result of FindControl is used unchecked.
    static bool Visible(const ui::CDialog& dialog, int id) {
        return pui::IsWindowVisible(dialog.FindControl(id)->Handle());
    }
};

// A macro and not a constant, so that the compiler can join it with the literal after it:
// kNotIngest "no scheme ..." becomes one C string that fits the refusal field.
#define kNotIngest                                                                                        \
    "Stream url must be the address of an ingest server: rtmp://, rtmps://, ws:// or wss:// followed by the " \
    "server's name.\n\nThis one has "

// Each row gets a fresh dialog, fills all three fields, presses 1 (OK) and expects either one
// warning with the dialog still running or a clean end with kDialogOk.
TEST_F(StreamBasicDialogTest, ChecksRunInOrderMoveTheFocusAndOnlyCustomTakesAnEmptyKey) {
    // The first rows prove the order by fixing one field at a time: all empty is refused for the
    // name, a single space passes as a name and the URL is refused next, then the key. The same
    // empty key is saved once custom is true.
    const struct {
        bool custom;
        const char *name, *url, *key;
        const char* refusal;  // null: saved
        // Id of the control that must have the focus after a refusal; 0 in the saved rows, where
        // it isn't read.
        int focus;
    } cases[] = {
        {false, "", "", "", "Stream name cannot be empty", ui::kBasicName},
        {false, " ", "", "", "Stream url cannot be empty", ui::kBasicUrl},
        {false, "Main", "rtmp://a/b", "", "Please specify a valid stream key", ui::kBasicKey},
        {true, "Main", "rtmp://a/b", "", nullptr, 0},
        {false, "Main", "rtmp://a/b", "k3y", nullptr, 0},
        // Only ingest addresses: a file, a web upload or an address without a server would take
        // the broadcast elsewhere.
        {true, "Main", "/path/holiday-video.mp4", "", kNotIngest "no scheme (rtmp, rtmps, ws or wss).", ui::kBasicUrl},
        {true, "Main", "file:/home/ann/v.mp4", "", kNotIngest "the scheme \"file\" is not rtmp, rtmps, ws or wss.",
         ui::kBasicUrl},
        {true, "Main", "http://host/up.flv", "", kNotIngest "the scheme \"http\" is not rtmp, rtmps, ws or wss.",
         ui::kBasicUrl},
        {false, "Main", "rtmp://", "LeakedStreamKey42", kNotIngest "no host in \"rtmp://\".", ui::kBasicUrl},
        {true, "Main", "wss://ingest.example.net/stream", "", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string("|") + c.url + "|" + c.key + (c.custom ? " custom" : ""));
        auto& dialog = OpenBasic(c.custom);
        // Boxes of earlier rows are still in the list, so each row counts from here.
        const size_t before = boxes_.Boxes().size();
        OnGui([&] {
            dialog.SetControlText(ui::kBasicName, c.name);
            dialog.SetControlText(ui::kBasicUrl, c.url);
            dialog.SetControlText(ui::kBasicKey, c.key);
            Press(dialog, 1);
        });
        if (c.refusal) {
            EXPECT_TRUE(Running(dialog));
            const auto boxes = boxes_.Boxes();
            // Stops the test here on a mismatch, since back() below needs at least one box.
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().text, c.refusal);
            EXPECT_EQ(boxes.back().type, pui::MB_ICONWARNING);
            OnGui([&] {
                // The URL box gives the focus to its edit field.
                const auto focus = pui::GetFocus(), control = dialog.FindControl(c.focus)->Handle();
                EXPECT_TRUE(focus == control || pui::GetParent(focus) == control);
            });
            // A refused dialog is still in its modal loop; it has to be cancelled before Result()
            // can report an end and the next row opens its own.
            OnGui([&] { Press(dialog, 2); });
            EXPECT_EQ(Result(), ui::kDialogCancel);
        } else {
            EXPECT_EQ(Result(), ui::kDialogOk);
            EXPECT_EQ(boxes_.Boxes().size(), before);
        }
    }
}

// Walks one dialog from recommended mode to a picked preset and back, then opens a second one with
// a SID that matches nothing.
TEST_F(StreamBasicDialogTest, RecommendedModeUntilAPresetIsPickedAndBackToAnEmptySid) {
    auto& dialog = OpenBasic(false);
    std::vector<StreamPreset> usable = ui::GetUsablePresets();
    std::erase_if(usable, [](const StreamPreset& p) { return p.sid.empty(); });  // the automatic one
    // front() is used below, and its SID is indexed at [0]; both need a list that is not empty and
    // holds no empty SIDs.
    ASSERT_FALSE(usable.empty());
    OnGui([&] {
        EXPECT_FALSE(pui::IsWindowEnabled(dialog.FindControl(ui::kBasicPresetList)->Handle()));
        EXPECT_FALSE(pui::IsWindowEnabled(dialog.FindControl(ui::kBasicEditPreset)->Handle()));
        EXPECT_FALSE(pui::IsWindowEnabled(dialog.FindControl(ui::kBasicCreatePreset)->Handle()));
        EXPECT_FALSE(Visible(dialog, ui::kBasicSelectedSummary));
        // Held to the end of this block, because the expected text is built from an entry inside
        // the store.
        CAutoLock lock(StreamPresetLock());
        // In recommended mode the summary describes the first preset of the store.
        EXPECT_EQ(Text(dialog, ui::kBasicRecommendedSummary), ui::PresetSummary(GetStreamPresets().front()));
        Press(dialog, ui::kBasicSelect);
        EXPECT_TRUE(pui::IsWindowEnabled(dialog.FindControl(ui::kBasicPresetList)->Handle()));
    });
    // A built-in preset hides "Edit..." and shows its summary.
    OnGui([&] {
        Choose(dialog, ui::kBasicPresetList, usable.front().sid);
        EXPECT_EQ(dialog.PresetSid(), usable.front().sid);
        // Holds for whichever preset comes first: a SID that starts with '-' must hide the button,
        // and another one must show it.
        EXPECT_EQ(Visible(dialog, ui::kBasicEditPreset), usable.front().sid[0] != '-');
        EXPECT_TRUE(Visible(dialog, ui::kBasicSelectedSummary));
        EXPECT_EQ(Text(dialog, ui::kBasicSelectedSummary), ui::PresetSummary(usable.front()));
        Press(dialog, ui::kBasicRecommended);
        // Going back to recommended drops the picked SID, although a preset had been chosen in the
        // list.
        EXPECT_EQ(dialog.PresetSid(), "");
        EXPECT_FALSE(Visible(dialog, ui::kBasicSelectedSummary));
    });
    // A SID no usable preset has opens in select mode and is kept.
    OnGui([&] { Press(dialog, 2); });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    auto& unknown = OpenBasic(false, "no-such-preset");
    OnGui([&] {
        EXPECT_TRUE(unknown.FindControl(ui::kBasicSelect)->IsSelected());
        // The SID comes back as it was given while the list shows no text, so saving without a
        // pick would not lose it.
        EXPECT_EQ(unknown.PresetSid(), "no-such-preset");
        std::string picked;
        unknown.GetControlText(ui::kBasicPresetList, picked);
        EXPECT_EQ(picked, "");
        Press(unknown, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

// Changes one preset step by step; each new EncoderSettings replaces the old one whole, so options
// set earlier do not carry over.
TEST(PresetSummary, BitrateQualityOrNothingAfterTheEncoder) {
    StreamPreset preset;
    preset.width = 1280, preset.height = 720, preset.frameRate = 30.0f;
    preset.video = EncoderSettings{"libx264", {}, "CBR", {}};
    // No bitrate option was set, so 3500 is a default and not a value of this preset.
    EXPECT_EQ(ui::PresetSummary(preset), "1280x720@30.00 fps, Software H.264, CBR, 3500 kbit/sec");
    preset.video = EncoderSettings{"libx264", {}, "CRF", {}};
    // The "crf" option supplies the 18 at the end of the text, in the place where the bitrate
    // stood.
    preset.SetVideoModeOption(NumberOption("Rate factor", "crf", 18));
    EXPECT_EQ(ui::PresetSummary(preset), "1280x720@30.00 fps, Software H.264, CBR, Quality factor 18");
    preset.frameRate = 29.97f;
    preset.video = EncoderSettings{"no_such_encoder", {}, "CBR", {}};
    // An encoder that isn't known has no bitrate or quality to show, so the text stops after the
    // mode.
    EXPECT_EQ(ui::PresetSummary(preset), "1280x720@29.97 fps, [unknown], CBR");
}

}  // namespace
