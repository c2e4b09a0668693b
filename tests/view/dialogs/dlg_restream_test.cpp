// The restream parameters dialog with the core answering from the real preset store: the round
// trip, no defaults of its own, encoder changes, a refused bitrate and an encoder this computer
// lacks.
#include <gtest/gtest.h>

#include "tests/view/dialogs/encoder_form_fixture.h"
#include "view/dialogs/dlg_restream.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using ui::CDlgRestream;

class RestreamDialogTest : public kvtest::EncoderFormTest {
protected:
    // The copy is made while the lock is held, so the caller gets a whole preset and needs no lock
    // to look at it.
    static StreamPreset Restream() {
        CAutoLock lock(StreamPresetLock());
        return GetRestreamPreset();
    }
    // Changes a copy and then stores it. No lock is held while the change runs, so a change may
    // take StreamPresetLock() itself, as the first test does.
    static void SetRestream(const std::function<void(StreamPreset&)>& change) {
        StreamPreset preset = Restream();
        change(preset);
        SetRestreamPreset(preset);
    }
    // The preset the dialog sent last.
    StreamPreset Sent() const {
        const auto calls = core_.Calls();
        // Searches from the newest call backwards. With nothing sent, the test is marked as failed
        // but goes on with an empty preset, so the comparisons after it fail as well.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->code == kestrava::CMD_SET_RESTREAM_PRESET) return std::any_cast<StreamPreset>(it->record);
        ADD_FAILURE() << "nothing sent";
        return {};
    }
    std::vector<uint32_t> RestreamCodes() const {
        std::vector<uint32_t> codes;
        for (uint32_t code : core_.Codes())
            if (code == kestrava::CMD_GET_RESTREAM_PRESET || code == kestrava::CMD_SET_RESTREAM_PRESET)
                codes.push_back(code);
        return codes;
    }
};

// The values are first taken over from the first stream preset. The sid stays "default" as long as
// saving changes none of the values.
TEST_F(RestreamDialogTest, SavingUnchangedSendsTheSameValuesAndKeepsSidDefault) {
    SetRestream([](StreamPreset& p) {
        CAutoLock lock(StreamPresetLock());
        // This refers into the shared preset list, so the lock above has to be held until the last
        // value has been copied.
        const StreamPreset& automatic = GetStreamPresets().front();
        p.width = automatic.width, p.height = automatic.height, p.frameRate = automatic.frameRate;
        p.audio = automatic.audio, p.video = automatic.video;
    });
    const StreamPreset before = Restream();
    ASSERT_EQ(before.sid, "default");
    auto& dialog = Open<CDlgRestream>();
    OnGui([&] {
        EXPECT_EQ(dialog.Name(), "Restream parameters");
        EXPECT_EQ(dialog.FindControl(33), nullptr);
        EXPECT_EQ(dialog.FindControl(ui::kFormDeletePreset), nullptr);
        EXPECT_EQ(Text(dialog, ui::kFormAudioEncoder), "libfdk_aac");
        EXPECT_EQ(Text(dialog, ui::kFormVideoEncoder), before.video.encoder);
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), before.video.mode);
        EXPECT_EQ(Text(dialog, ui::kFormAudioBitrate), "128");
        EXPECT_EQ(Rows(dialog), ExpectedRows(before.video.encoder.c_str(), before.video.mode.c_str()));
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(RestreamCodes(), (std::vector<uint32_t>{kestrava::CMD_GET_RESTREAM_PRESET,
                                                      kestrava::CMD_SET_RESTREAM_PRESET}));
    kvtest::ExpectSamePreset(Sent(), before, "sent");
    kvtest::ExpectSamePreset(Restream(), before, "stored");
    // Storing the restream preset does not count as a change to the project.
    EXPECT_EQ(ProjectChangedCount(), 0u);
}

// A hardware encoder is made available so that the dialog has something it could wrongly prefer to
// the stored libx264.
TEST_F(RestreamDialogTest, ListsShowThePresetsOwnValuesAndChangesBecomeCustom) {
    SetHardwareAvailable(true);
    SetRestream([](StreamPreset& p) {
        p.width = 1920, p.height = 1080, p.frameRate = 60.0f;
        p.video = EncoderSettings{"libx264", {}, "CRF", {}};
        p.SetVideoModeOption(NumberOption("Rate factor", "crf", 18));
        p.SetAudioOption(NumberOption("Bitrate", "b", 192, kUnitKilobits));
    });
    auto& dialog = Open<CDlgRestream>();
    OnGui([&] {
        // No hardware preselection: the stored software encoder stays chosen.
        EXPECT_EQ(Text(dialog, ui::kFormVideoEncoder), "libx264");
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), "CRF");
        // The list's item carries a suffix after the plain size, so stored values are matched with
        // the beginning of an item's text.
        EXPECT_EQ(Text(dialog, ui::kFormResolution), "1920x1080 (FHD)");
        EXPECT_EQ(Text(dialog, ui::kFormFrameRate), "60");
        EXPECT_EQ(Text(dialog, ui::kFormAudioBitrate), "192");
        ASSERT_EQ(Rows(dialog), ExpectedRows("libx264", "CRF"));
        EXPECT_EQ(Text(dialog, RowId(dialog, "crf")), "18");
        // Another encoder starts again from its first mode.
        Choose(dialog, ui::kFormVideoEncoder, "h264_nvenc");
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), "CBR");
        // The option rows are replaced along with the encoder, so the rate factor row of CRF is
        // gone.
        EXPECT_EQ(Rows(dialog), ExpectedRows("h264_nvenc", "CBR"));
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    const StreamPreset stored = Restream();
    // The sid turns from "default" to "custom" because a value was changed. Size, frame rate and
    // audio bitrate were not touched and come back as they were.
    EXPECT_EQ(stored.sid, "custom");
    EXPECT_EQ(stored.video.encoder, "h264_nvenc");
    EXPECT_EQ(stored.video.mode, "CBR");
    EXPECT_EQ(stored.width, 1920);
    EXPECT_FLOAT_EQ(stored.frameRate, 60.0f);
    EXPECT_EQ(stored.GetAudioOption("b")->Current()->ToInt(), 192);
}

TEST_F(RestreamDialogTest, ARefusedBitrateSendsNothingAndCancelChangesNothing) {
    const StreamPreset before = Restream();
    auto& dialog = Open<CDlgRestream>();
    // Empty, one more than the largest 32-bit number, and no number at all. The same dialog goes
    // through all three, so a refusal must leave it usable.
    for (const char* bitrate : {"", "4294967296", "abc"}) {
        OnGui([&] {
            // A valid change is made along with the bad bitrate. The working copy must not take it
            // over, so the bitrate is checked before anything is applied.
            dialog.SetControlText(ui::kFormResolution, "640x360");
            dialog.SetControlText(ui::kFormAudioBitrate, bitrate);
            Press(dialog, 1);
            EXPECT_EQ(pui::GetFocus(), dialog.FindControl(ui::kFormAudioBitrate)->Handle());
        });
        EXPECT_EQ(boxes_.Boxes().back().text, "Please give the audio bitrate as a whole number of kbit/sec.");
        EXPECT_TRUE(Running(dialog)) << bitrate;
        kvtest::ExpectSamePreset(dialog.WorkingCopy(), before, bitrate);
    }
    OnGui([&] { Press(dialog, 2); });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    // The one request made when the dialog opened is all the core ever saw.
    EXPECT_EQ(RestreamCodes(), (std::vector<uint32_t>{kestrava::CMD_GET_RESTREAM_PRESET}));
    kvtest::ExpectSamePreset(Restream(), before, "cancelled");
}

TEST_F(RestreamDialogTest, AnEncoderThisComputerLacksIsSaidAndKept) {
    SetRestream([](StreamPreset& p) {
        p.frameRate = 15.0f;
        p.video = EncoderSettings{"h264_qsv", {}, "VCM", {}};
        p.SetVideoModeOption(NumberOption("Bitrate", "b", 7000, kUnitKilobits));
    });
    const StreamPreset before = Restream();
    auto& dialog = Open<CDlgRestream>();
    OnGui([&] {
        // A stored encoder missing from the list leaves the choice empty and does not fall back to
        // the first item, which saving would then store.
        EXPECT_EQ(Text(dialog, ui::kFormVideoEncoder), "");
        EXPECT_EQ(Text(dialog, ui::kFormRateControl), "");
        EXPECT_EQ(Text(dialog, ui::kFormFrameRate), "");  // no item begins with "15"
        EXPECT_EQ(Text(dialog, ui::kFirstOptionRowId),
                  "The video encoder \"h264_qsv\" is not available on this computer; it is kept.");
        // Only the audio bitrate is changed, so whatever else differs afterwards was lost by the
        // dialog.
        dialog.SetControlText(ui::kFormAudioBitrate, "96");
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    const StreamPreset stored = Restream();
    // The comparison covers the whole video part: encoder, mode and the bitrate of 7000. The empty
    // frame rate list likewise leaves 15 in place.
    EXPECT_TRUE(stored.video == before.video);
    EXPECT_FLOAT_EQ(stored.frameRate, 15.0f);
    EXPECT_EQ(stored.GetAudioOption("b")->Current()->ToInt(), 96);
}

TEST_F(RestreamDialogTest, AnAudioEncoderWithoutSchemaShowsNoBitrateAndIsKept) {
    SetRestream([](StreamPreset& p) {
        p.audio = EncoderSettings{"libopus", {}, "", {}};
    });
    auto& dialog = Open<CDlgRestream>();
    OnGui([&] {
        EXPECT_EQ(Text(dialog, ui::kFormAudioEncoder), "");
        EXPECT_EQ(Text(dialog, ui::kFormAudioBitrate), "");  // no "b" anywhere: nothing to show
        // Refused, because the empty field is not a whole number. The dialog stays open and sends
        // nothing, as the codes below show.
        Press(dialog, 1);
    });
    EXPECT_EQ(RestreamCodes(), (std::vector<uint32_t>{kestrava::CMD_GET_RESTREAM_PRESET}));
    OnGui([&] {
        dialog.SetControlText(ui::kFormAudioBitrate, "64");
        Press(dialog, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    const StreamPreset stored = Restream();
    EXPECT_EQ(stored.audio.encoder, "libopus");
    // The preset had no "b" option before, so the typed 64 creates it, while the encoder missing
    // from the list stays as stored.
    EXPECT_EQ(stored.GetAudioOption("b")->Current()->ToInt(), 64);
}

}  // namespace
