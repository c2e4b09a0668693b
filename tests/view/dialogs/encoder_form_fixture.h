#pragma once
// The preset dialogs over the running main window with the real preset store and encoder
// schemas: the core answers the restream preset commands from the store, the hardware encoders'
// availability is set per test, and presets a test adds are removed again afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/protocol/codes.h"
#include "broadcast/gpu_detection.h"
#include "broadcast/preset_store.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/encoder_form.h"

namespace kvtest {

class EncoderFormTest : public RunningUi {
protected:
    void SetUp() override {
        RunningUi::SetUp();
        // The automatic preset takes its hardware encoder on the first listing: before any test
        // marks one.
        GetStreamPresets();
        SetHardwareAvailable(false);
        core_.OnCommand<StreamPreset>(kestrava::CMD_GET_RESTREAM_PRESET, [](StreamPreset& preset) {
            CAutoLock lock(StreamPresetLock());
            preset = GetRestreamPreset();
            return 1;
        });
        core_.OnCommand<StreamPreset>(kestrava::CMD_SET_RESTREAM_PRESET, [](StreamPreset& preset) {
            SetRestreamPreset(preset);
            return 1;
        });
        CAutoLock lock(StreamPresetLock());
        listedBefore_ = GetStreamPresets().size();
        restreamBefore_ = GetRestreamPreset();
    }
    void TearDown() override {
        OnGui([&] { dialogs_.clear(); });
        {
            CAutoLock lock(StreamPresetLock());
            while (GetStreamPresets().size() > listedBefore_) RemoveStreamPreset(listedBefore_);
            SetRestreamPreset(restreamBefore_);
        }
        SetHardwareAvailable(false);
        RunningUi::TearDown();
    }

    // The test hook of the hardware encoders: NVENC (and, with `all`, AMF and QSV) present or not.
    static void SetHardwareAvailable(bool nvenc, bool all = false) {
        DetectGpuEncoders();
        for (EncoderInfo& schema : VideoEncoderSchemas())
            if (schema.codecName != "libx264")
                schema.available = schema.codecName == "h264_nvenc" ? nvenc : all;
    }

    // Builds the dialog on the GUI thread and runs it modally; the fixture ends and destroys it.
    template <class D, class... A>
    D& Open(A... args) {
        OnGui([&] { dialogs_.push_back(std::make_unique<D>(args...)); });
        D& dialog = static_cast<D&>(*dialogs_.back());
        runs_.push_back(StartModal(dialog));
        return dialog;
    }
    int Result() { return runs_.back().Wait(); }
    bool Running(ui::CDialog& dialog) {
        bool visible = false;
        OnGui([&] { visible = platform::ui::IsWindowVisible(dialog.Handle()); });
        return visible;
    }

    static std::string Text(const ui::CControlParent& form, int id) {
        std::string text;
        form.GetControlText(id, text);
        return text;
    }
    // Chooses the list's entry with that value or text as a user would: the list tells the form.
    static void Choose(ui::CDialog& dialog, int id, const std::string& value) {
        dialog.SetControlText(id, value);
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 1, platform::ui::kNoWindow);
    }
    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, platform::ui::kNoWindow);
    }
    // The option rows' ids and names in id order.
    static std::vector<std::pair<int, std::string>> Rows(const ui::CControlParent& form) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& [id, control] : form.Controls())
            if (id >= ui::kFirstOptionRowId) rows.emplace_back(id, control->Name());
        return rows;
    }
    // The rows a mode shows: ids from 20480, one per option with a name and a value.
    static std::vector<std::pair<int, std::string>> ExpectedRows(const char* codec, const char* modeName) {
        std::vector<std::pair<int, std::string>> rows;
        const EncoderMode* mode = FindEncoderSchema(VideoEncoderSchemas(), codec)->FindMode(modeName);
        for (const EncoderOption& option : mode->options)
            if (!option.displayName.empty() && !option.values.empty())
                rows.emplace_back(ui::kFirstOptionRowId + static_cast<int>(rows.size()), option.key);
        return rows;
    }
    // The id of the row with that option key; 0 when none.
    static int RowId(const ui::CControlParent& form, const std::string& key) {
        for (const auto& [id, name] : Rows(form))
            if (name == key) return id;
        return 0;
    }
    size_t ProjectChangedCount() const {
        size_t count = 0;
        for (uint32_t code : core_.Codes()) count += code == kestrava::CMD_PROJECT_CHANGED;
        return count;
    }

    std::vector<std::unique_ptr<ui::CDialog>> dialogs_;
    std::vector<ModalRun> runs_;
    size_t listedBefore_ = 0;
    StreamPreset restreamBefore_;
};

// Field by field, options included.
inline void ExpectSamePreset(const StreamPreset& a, const StreamPreset& b, const std::string& what) {
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.sid, b.sid) << what;
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
    EXPECT_EQ(a.frameRate, b.frameRate) << what;
    EXPECT_TRUE(a.audio == b.audio) << what;
    EXPECT_TRUE(a.video == b.video) << what;
}

}  // namespace kvtest
