// The preset editor on the real preset store: defaults and preselection, loading presets with
// values outside the lists, rows rebuilt on a mode change, saves checked before anything is
// written, and deletion.
#include <gtest/gtest.h>

#include "tests/view/dialogs/encoder_form_fixture.h"
#include "view/dialogs/dlg_stream_preset.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using ui::CDlgStreamPreset;

// Runs the preset editor against the real preset store and compares the form, the stored presets
// and the count of project changes. A test usually lists a preset with ListPreset, opens the
// editor on its SID, edits the form on the GUI thread, presses 1 or 2 and reads the result back
// with Listed. An empty or unknown SID opens the editor in create mode instead. Reads and writes
// of the store in the helpers go through StreamPresetLock, and listedBefore_ is the count that
// additions and deletions are measured from.
constexpr int kName = 33;

// Holds the helpers that reach the store directly, past the dialog, so that a test can tell what
// was really written.
class PresetEditorTest : public kvtest::EncoderFormTest {
protected:
    // A listed copy of the software built-in preset under a new SID, changed by `change`.
    std::string ListPreset(const std::function<void(StreamPreset&)>& change) {
        // One lock over copying, naming and adding, so the count used in the SID can't change in
        // between.
        CAutoLock lock(StreamPresetLock());
        // Copies whatever is last in the store at the moment of the call. A test that lists
        // several should set every field it relies on, since an earlier listed preset may be the
        // one copied.
        StreamPreset preset = GetStreamPresets().back();
        // With 5 presets in the store the new one is "test-5" and the next "test-6"; the SIDs
        // differ as long as nothing is removed between two calls.
        preset.sid = "test-" + std::to_string(GetStreamPresets().size());
        preset.name = "Listed";
        // Runs after the SID and the name are set, so the callback can replace them too; the SID
        // returned is the one it leaves.
        change(preset);
        AddStreamPreset(preset);
        return preset.sid;
    }
    // Returns a copy, which stays usable after the lock is released and does not follow later
    // saves. Call it again to see a new state.
    static StreamPreset Listed(const std::string& sid) {
        CAutoLock lock(StreamPresetLock());
        for (const StreamPreset& preset : GetStreamPresets())
            if (preset.sid == sid) return preset;
        // Marks the test failed but lets it go on with a default preset, so the checks after it
        // may fail as well.
        ADD_FAILURE() << sid << " is not listed";
        return {};
    }
    static size_t ListedCount() {
        CAutoLock lock(StreamPresetLock());
        return GetStreamPresets().size();
    }
};

// Opens the editor in create mode under three sets of available hardware and cancels it each time:
// nvenc wins when all are there, amf comes next, and libx264 is used when there is no hardware
// encoder.
TEST_F(PresetEditorTest, CreateModePreselectsTheBestHardwareEncoderElseTheFirst) {
    struct Case {
        bool nvenc;
        bool others;
        const char* encoder;
    };
    const Case cases[] = {{true, true, "h264_nvenc"}, {false, true, "h264_amf"}, {false, false, "libx264"}};
    for (const Case& c : cases) {
        // Set before the dialog is opened, since the encoder is preselected while the form is
        // made.
        SetHardwareAvailable(c.nvenc, c.others);
        // A SID that isn't in the store gives create mode, not an error.
        auto& dialog = Open<CDlgStreamPreset>(std::string("no such preset"));
        OnGui([&] {
            EXPECT_FALSE(dialog.IsEditing());
            EXPECT_EQ(dialog.Name(), "Create new preset");
            EXPECT_EQ(Text(dialog, ui::kFormVideoEncoder), c.encoder);
            EXPECT_EQ(Text(dialog, ui::kFormRateControl), "CBR") << c.encoder;
            EXPECT_EQ(Rows(dialog), ExpectedRows(c.encoder, "CBR")) << c.encoder;
            EXPECT_EQ(Text(dialog, ui::kFormAudioEncoder), "libfdk_aac");
            EXPECT_EQ(Text(dialog, ui::kFormAudioBitrate), "128");
            EXPECT_EQ(Text(dialog, ui::kFormFrameRate), "30");
            EXPECT_EQ(Text(dialog, ui::kFormResolution), "1280x720 (WXGA)");
            EXPECT_EQ(Text(dialog, kName), "");
            Press(dialog, 2);
        });
        EXPECT_EQ(Result(), ui::kDialogCancel) << c.encoder;
    }
    // Three forms were filled with defaults and cancelled; neither the store nor the project may
    // show a trace of them.
    EXPECT_EQ(ListedCount(), listedBefore_);
    EXPECT_EQ(ProjectChangedCount(), 0u);
}

TEST_F(PresetEditorTest, CreatingStoresTheFormAsANewPresetAndMarksTheProject) {
    auto& dialog = Open<CDlgStreamPreset>(std::string());
    OnGui([&] {
        dialog.SetControlText(kName, "Evening show");
        dialog.SetControlText(ui::kFormAudioBitrate, "160");
        dialog.SetControlText(ui::kFormResolution, "1920x1080");
        dialog.SetControlText(ui::kFormFrameRate, "59.94");
        // The mode is chosen before the bitrate is typed, because a mode change rebuilds the
        // option rows and their ids have to be looked up afterwards.
        Choose(dialog, ui::kFormRateControl, "ABR");
        dialog.SetControlText(RowId(dialog, "b"), "6000");
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    ASSERT_EQ(ListedCount(), listedBefore_ + 1);
    // The dialog is opened without a SID and has one after the save; that is the only way to find
    // the new preset.
    const StreamPreset saved = Listed(dialog.Sid());
    EXPECT_FALSE(dialog.Sid().empty());
    EXPECT_EQ(saved.name, "Evening show");
    EXPECT_EQ(saved.width, 1920);
    EXPECT_EQ(saved.height, 1080);
    EXPECT_FLOAT_EQ(saved.frameRate, 59.94f);
    EXPECT_EQ(saved.audio.encoder, "libfdk_aac");
    // "b" names the bitrate in both option sets: 160 for audio here, 6000 for the video mode
    // below.
    EXPECT_EQ(saved.GetAudioOption("b")->Current()->ToInt(), 160);
    EXPECT_EQ(saved.video.encoder, "libx264");
    EXPECT_EQ(saved.video.mode, "ABR");
    EXPECT_EQ(saved.GetVideoModeOption("b")->Current()->ToInt(), 6000);
    EXPECT_EQ(ProjectChangedCount(), 1u);
}

// One dialog stays open through all rows, and after each refusal the stored preset is compared
// whole with the copy taken at the start.
TEST_F(PresetEditorTest, RefusedSavesWarnKeepTheDialogOpenAndWriteNothing) {
    const std::string sid = ListPreset([](StreamPreset& p) { p.frameRate = 25.0f; });
    const StreamPreset before = Listed(sid);
    struct Case {
        const char* name;
        const char* bitrate;
        const char* message;
        int focus;
    };
    const char* bitrateRefusal = "Please give the audio bitrate as a whole number of kbit/sec.";
    // The bitrates fail in different ways: nothing typed, 2147483648 (one more than a signed
    // 32-bit number can hold), twenty digits that don't fit 64 bits either, a negative number and
    // a number followed by a letter.
    const Case cases[] = {
        {"", "128", "Please give this preset a name", kName},
        {"Renamed", "", bitrateRefusal, ui::kFormAudioBitrate},
        {"Renamed", "2147483648", bitrateRefusal, ui::kFormAudioBitrate},
        {"Renamed", "99999999999999999999", bitrateRefusal, ui::kFormAudioBitrate},
        {"Renamed", "-5", bitrateRefusal, ui::kFormAudioBitrate},
        {"Renamed", "12k", bitrateRefusal, ui::kFormAudioBitrate},
    };
    auto& dialog = Open<CDlgStreamPreset>(sid);
    for (const Case& c : cases) {
        const size_t boxes = boxes_.Boxes().size();
        OnGui([&] {
            dialog.SetControlText(kName, c.name);
            // Valid changes to the resolution and the mode go along with the bad field. A save
            // that wrote the good fields before it checked the bad one would show up in the
            // comparison below.
            dialog.SetControlText(ui::kFormResolution, "1920x1080");
            dialog.SetControlText(ui::kFormAudioBitrate, c.bitrate);
            Choose(dialog, ui::kFormRateControl, "CRF");
            Press(dialog, 1);
            // Checked right after the press, while the refused field should still have the focus.
            EXPECT_EQ(pui::GetFocus(), dialog.FindControl(c.focus)->Handle()) << c.bitrate;
        });
        ASSERT_EQ(boxes_.Boxes().size(), boxes + 1) << c.bitrate;
        EXPECT_EQ(boxes_.Boxes().back().text, c.message);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Kestrava");
        EXPECT_EQ(boxes_.Boxes().back().type, pui::MB_ICONWARNING);
        EXPECT_TRUE(Running(dialog)) << c.bitrate;
        kvtest::ExpectSamePreset(Listed(sid), before, c.bitrate);
    }
    OnGui([&] { Press(dialog, 2); });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    kvtest::ExpectSamePreset(Listed(sid), before, "cancelled");
    // Neither the refusals nor the final cancel may mark the project as changed.
    EXPECT_EQ(ProjectChangedCount(), 0u);
}

// Lists a preset per row, opens it and presses OK without an edit, which shows both what the form
// makes of a value and what it writes back.
TEST_F(PresetEditorTest, LoadingMatchesListItemsByTheirBeginningAndKeepsDefaultsOtherwise) {
    struct Case {
        int32_t width, height;
        float rate;
        const char* resolution;
        const char* shownRate;
        int32_t savedWidth, savedHeight;
        float savedRate;
    };
    // A 720x480 preset at 15 fps matches no list item, so the form keeps its defaults and OK
    // stores 1280x720 at 30. A rate of 24 is found as the beginning of "24 NTSC" and is stored as
    // 24 again.
    const Case cases[] = {
        {720, 480, 15.0f, "1280x720 (WXGA)", "30", 1280, 720, 30.0f},
        {1920, 1080, 29.97f, "1920x1080 (FHD)", "29.97", 1920, 1080, 29.97f},
        {1280, 720, 24.0f, "1280x720 (WXGA)", "24 NTSC", 1280, 720, 24.0f},
    };
    for (const Case& c : cases) {
        const std::string sid = ListPreset([&](StreamPreset& p) {
            p.width = c.width, p.height = c.height, p.frameRate = c.rate;
        });
        auto& dialog = Open<CDlgStreamPreset>(sid);
        OnGui([&] {
            EXPECT_EQ(dialog.Name(), "Edit preset");
            EXPECT_EQ(Text(dialog, kName), "Listed");
            EXPECT_EQ(Text(dialog, ui::kFormResolution), c.resolution) << c.width;
            EXPECT_EQ(Text(dialog, ui::kFormFrameRate), c.shownRate) << c.rate;
            Press(dialog, 1);
        });
        EXPECT_EQ(Result(), ui::kDialogOk);
        const StreamPreset saved = Listed(sid);
        EXPECT_EQ(saved.width, c.savedWidth);
        EXPECT_EQ(saved.height, c.savedHeight);
        EXPECT_FLOAT_EQ(saved.frameRate, c.savedRate);
        // Saving an existing preset keeps its SID, so the store grows only by the three presets
        // listed here.
        EXPECT_EQ(dialog.Sid(), sid);
    }
    EXPECT_EQ(ListedCount(), listedBefore_ + 3);
}

// Switches modes on one open form, so rows left over from the mode before would show up in the
// comparison.
TEST_F(PresetEditorTest, ModeAndEncoderChangesRebuildTheRowsFromTheFirstId) {
    SetHardwareAvailable(true);
    auto& dialog = Open<CDlgStreamPreset>(std::string());
    OnGui([&] {
        for (const char* mode : {"CQP", "VBR", "Lossless", "CBR"}) {
            Choose(dialog, ui::kFormRateControl, mode);
            EXPECT_EQ(Rows(dialog), ExpectedRows("h264_nvenc", mode)) << mode;
        }
        Choose(dialog, ui::kFormVideoEncoder, "libx264");
        // The loop ended in CBR, and the new encoder must show CBR with its own rows, not those of
        // h264_nvenc.
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), "CBR");
        EXPECT_EQ(Rows(dialog), ExpectedRows("libx264", "CBR"));
        // Units after entries, choices show their schema default.
        const ui::CControl* keyframe = dialog.FindControl(ui::kFirstOptionRowId);
        // Leaves only this block when it fails, and so before the cancel at its end; the null
        // check is needed because the next step uses the pointer.
        ASSERT_NE(keyframe->SuffixControl(), nullptr);
        std::string unit;
        keyframe->SuffixControl()->GetText(unit);
        EXPECT_EQ(unit, "secs");
        EXPECT_EQ(Text(dialog, ui::kFirstOptionRowId), "2");
        EXPECT_EQ(Text(dialog, ui::kFirstOptionRowId + 1), "veryfast");
        Press(dialog, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

// Prepares a preset with three unusual options, spoils two number fields in the form, saves it and
// checks each option on its own.
TEST_F(PresetEditorTest, RowsKeepHiddenOptionsAndStoreUnusableNumbersAsZero) {
    SetHardwareAvailable(true);
    const std::string sid = ListPreset([](StreamPreset& p) {
        // Replaces the encoder settings whole, so the options added next are the only ones the
        // preset has for this mode.
        p.video = EncoderSettings{"h264_nvenc", {}, "CQP", {}};
        p.SetVideoModeOption(ChoiceOption("", "rc", {"constqp", "vbr"}, 1));   // hidden, changed
        p.SetVideoModeOption(EncoderOption{"Preset", "preset", 0, kUnitPlain, {}});  // valueless
        // Without an audio option the form has to take the bitrate from the schema.
        p.audio.options.clear();
    });
    auto& dialog = Open<CDlgStreamPreset>(sid);
    OnGui([&] {
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), "CQP");
        const auto rows = Rows(dialog);
        ASSERT_EQ(rows, ExpectedRows("h264_nvenc", "CQP"));
        EXPECT_EQ(Text(dialog, ui::kFormAudioBitrate), "128");  // the schema's
        // Rows pairs each control id with its option key; the fields are found by key, since the
        // ids depend on the order of the rows.
        for (const auto& [id, key] : rows) {
            if (key == "qp") dialog.SetControlText(id, "abc");
            if (key == "g") dialog.SetControlText(id, "");
        }
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    const StreamPreset saved = Listed(sid);
    // "rc" has no row in the form, yet the save must carry over its changed choice (index 1,
    // "vbr").
    EXPECT_EQ(saved.GetVideoModeOption("rc")->selected, 1u);
    EXPECT_EQ(saved.GetVideoModeOption("qp")->Current()->ToInt(), 0);
    EXPECT_EQ(saved.GetVideoModeOption("g")->Current()->ToInt(), 0);
    // An option that came in without values goes out without values; the save must not fill one
    // in.
    EXPECT_TRUE(saved.GetVideoModeOption("preset")->values.empty());
}

// The rows share one listed preset and depend on their order: refusing and create mode must leave
// it in place, and the last row deletes it.
TEST_F(PresetEditorTest, DeleteAsksRemovesOnlyAListedPresetAndEndsWith41) {
    const std::string sid = ListPreset([](StreamPreset&) {});
    struct Case {
        bool create;
        int answer;
        bool ends;
        // Presets in the store after the row; listedBefore_ was counted before this test added its
        // own.
        size_t listed;
    };
    const Case cases[] = {
        {false, pui::IDNO, false, listedBefore_ + 1},
        {true, pui::IDYES, true, listedBefore_ + 1},
        {false, pui::IDYES, true, listedBefore_},
    };
    for (const Case& c : cases) {
        // Project changes are expected per row (0 or 1), so the calls recorded by the row before
        // have to go.
        core_.ClearCalls();
        // Queued before the press, because the question is answered while the press is being
        // handled.
        boxes_.QueueAnswer(c.answer);
        auto& dialog = Open<CDlgStreamPreset>(c.create ? std::string() : sid);
        OnGui([&] { Press(dialog, ui::kFormDeletePreset); });
        EXPECT_EQ(boxes_.Boxes().back().text,
                  "Are you shure you want to delete this preset?\nThis operation cannot be undone.");
        EXPECT_EQ(boxes_.Boxes().back().type, pui::MB_YESNO | pui::MB_ICONQUESTION);
        // After "No" the editor still runs, so it is cancelled here and ends with kDialogCancel.
        if (!c.ends) {
            EXPECT_TRUE(Running(dialog));
            OnGui([&] { Press(dialog, 2); });
        }
        // In create mode "Yes" ends with kPresetDeleted too and marks the project, although
        // nothing leaves the store.
        EXPECT_EQ(Result(), c.ends ? ui::kPresetDeleted : ui::kDialogCancel);
        EXPECT_EQ(ListedCount(), c.listed);
        EXPECT_EQ(ProjectChangedCount(), c.ends ? 1u : 0u);
    }
}

}  // namespace
