// The layer bar's web-camera and microphone entries in the main window with FakeCore as the
// core: the dialog opens inside the entry's command, a choice is added and shown in its list,
// and a cancelled or refused dialog adds nothing and leaves the lists as they were.
#include "view/mainwindow/add_camera_flows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <tuple>

#include "base/protocol/codes.h"
#include "tests/tools/microphone_record.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/add_camera_dialog.h"
#include "view/dialogs/add_mike_dialog.h"
#include "view/mainwindow/layer_bar.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// The size and rate fields stay 0 while two formats are on offer, so a test can tell whether the
// flow filled them in. The id also makes the path: "1" gives "/dev/video1".
WebcamInfo Camera(const std::string& name, const std::string& id) {
    return {name, id, "/dev/video" + id, 0, 0, 0, 0.0f, {{1920, 1080, 30.0f}, {640, 480, 30.0f}}};
}

SourceDesc Input(const std::string& name, const std::string& path) { return kvtest::MicrophoneRecord(name, path); }

// The fixture plays the core's scene: the add actions change video_ and audio_, and the list
// commands read them back, so a row in the bar shows that the add reached the core and the list
// was read again.
class AddCameraFlowsTest : public kvtest::RunningUi {
protected:
    void SetUp() override {
        // Copies cameras_ at the time of the call, so a test can change what is plugged in between
        // two entries.
        core_.OnCommand<std::vector<WebcamInfo>>(CMD_ENUM_WEBCAMS, [this](std::vector<WebcamInfo>& list) {
            list = cameras_;
            return 1;
        });
        // The scene's webcams are its video layers of kind 1, their ids the device ids.
        core_.OnCommand<std::vector<WebcamInfo>>(CMD_LIST_SCENE_WEBCAMS, [this](std::vector<WebcamInfo>& list) {
            std::lock_guard<std::mutex> guard(lock_);
            for (const SourceDesc& layer : video_)
                if (layer.kind == kSourceWebcam) list.push_back({layer.name, layer.id, "", 0, 0, 0, 0.0f, {}});
            return 1;
        });
        core_.OnCommand<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW, [](SourcePreviewDesc&) { return 1; });
        core_.OnCommand<SourcePreviewDesc>(CMD_STOP_SOURCE_PREVIEW, [](SourcePreviewDesc&) { return 1; });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [this](std::vector<SourceDesc>& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = video_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_AUDIO, [this](std::vector<SourceDesc>& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = audio_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_ENUM_AUDIO_INPUTS, [this](std::vector<SourceDesc>& list) {
            list = inputs_;
            return 1;
        });
        // The core names a webcam source by its device id and puts its layer in front.
        core_.OnAction<WebcamInfo>(ACTION_ADD_WEBCAM, [this](WebcamInfo& camera) {
            std::lock_guard<std::mutex> guard(lock_);
            SourceDesc layer;
            layer.kind = kSourceWebcam;
            layer.id = camera.deviceId;
            layer.name = camera.name;
            // The older layers move back by one, so zOrder 0 belongs to the new layer alone and
            // the vector stays in z-order.
            for (SourceDesc& other : video_) ++other.zOrder;
            layer.zOrder = 0;
            video_.insert(video_.begin(), layer);
            // The answer is 0 although the layer was added; the test still expects the new row to
            // be listed and selected.
            return 0;
        });
        core_.OnAction<SourceDesc>(ACTION_ADD_AUDIO_INPUT, [this](SourceDesc& input) {
            std::lock_guard<std::mutex> guard(lock_);
            SourceDesc source = input;
            // Numbered by the size before the push, so the first input becomes "audio-0". Unlike a
            // webcam layer it goes to the end, and the older ones keep their zOrder.
            source.id = "audio-" + std::to_string(audio_.size());
            source.zOrder = static_cast<int32_t>(audio_.size());
            audio_.push_back(source);
            return 0;
        });
        // Comes after the handlers, so that a request made while the window starts already finds
        // them.
        RunningUi::SetUp();
    }
    ui::CLayerBar& Bar() { return Main().LayerBar(); }

    // Runs the bar's entry on the GUI thread; a dialog it opens waits for the test.
    void RunEntry(int command) {
        pui::PostToGuiThread([this, command] { ui::SendCommand(Bar().Handle(), command, 0, pui::kNoWindow); });
        kvtest::FlushGuiQueue();
    }
    // Looks once and does not wait: it counts on RunEntry having flushed the queue. Null if no
    // dialog is open or the innermost one is of another type.
    template <class D>
    D* OpenDialog() {
        D* dialog = nullptr;
        OnGui([&] { dialog = dynamic_cast<D*>(ui::CDialog::InnermostModal()); });
        return dialog;
    }
    // Waits for the dialogs to go rather than just looking: it returns false in the first round
    // that finds none, and true only if one is still open after 300 rounds.
    bool AnyDialog() {
        bool open = true;
        for (int i = 0; i < 300 && open; ++i) {
            kvtest::FlushGuiQueue();
            OnGui([&] { open = ui::CDialog::InnermostModal() != nullptr; });
        }
        return open;
    }
    // The ids are copied on the GUI thread, in row order, so the caller holds no pointer into the
    // list.
    std::vector<std::string> RowIds(ui::CLayersGroup& group) {
        std::vector<std::string> ids;
        OnGui([&] {
            for (const auto& row : group.List().Rows()) ids.push_back(row->Record().id);
        });
        return ids;
    }
    std::string SelectedMedia() {
        std::string id;
        OnGui([&] { id = Bar().MediaGroup().List().GetSelectedId(); });
        return id;
    }
    size_t ActionCount(uint32_t code) {
        size_t count = 0;
        for (const auto& call : core_.Calls()) count += call.kind == kvtest::FakeCore::Kind::kAction && call.code == code;
        return count;
    }

    std::mutex lock_;  // guards video_ and audio_
    std::vector<SourceDesc> video_;
    std::vector<SourceDesc> audio_;
    std::vector<WebcamInfo> cameras_{Camera("Cam A", "0"), Camera("Cam B", "1")};
    std::vector<SourceDesc> inputs_{Input("Mic A", "a"), Input("Mic B", "b")};
};

// The three parts share one scene and must keep their order: Cam B is added first, is then missing
// from the second dialog, and is at last the only camera plugged in.
TEST_F(AddCameraFlowsTest, WebCameraAddsTheChosenCameraSelectsItAndACancelAddsNothing) {
    RunEntry(ui::kCmdAddWebcam);
    auto* dialog = OpenDialog<ui::CDlgAddCamera>();
    ASSERT_NE(dialog, nullptr);
    // Tiles follow the order of cameras_, so tile 1 is Cam B with device id "1".
    OnGui([&] { kvtest::MouseClick(dialog->Tiles().at(1)->AddButton().Handle(), {5, 5}); });
    ASSERT_FALSE(AnyDialog());
    ASSERT_EQ(ActionCount(ACTION_ADD_WEBCAM), 1u);
    const auto calls = core_.Calls();
    // The result needs no check against end(), because the count above has just proved that there
    // is one such call.
    const auto added = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.kind == kvtest::FakeCore::Kind::kAction && call.code == ACTION_ADD_WEBCAM;
    });
    const auto camera = std::any_cast<WebcamInfo>(added->record);
    EXPECT_EQ(camera.deviceId, "1");
    EXPECT_EQ(camera.devicePath, "/dev/video1");
    // The test picks no format, yet the record carries one: 640x480 at 30, the second of the two
    // that Camera offers, and not the zeros it started with.
    EXPECT_EQ(std::make_tuple(camera.width, camera.height, camera.frameRate), std::make_tuple(640, 480, 30.0f));
    EXPECT_EQ(RowIds(Bar().MediaGroup()), std::vector<std::string>{"1"});
    EXPECT_EQ(SelectedMedia(), "1");

    // Cam B is in the scene now: only Cam A is offered; the close button adds nothing.
    RunEntry(ui::kCmdAddWebcam);
    dialog = OpenDialog<ui::CDlgAddCamera>();
    ASSERT_NE(dialog, nullptr);
    // A failed ASSERT in here leaves only the lambda. The click is then skipped, the dialog stays
    // open, and the check on AnyDialog below ends the test.
    OnGui([&] {
        ASSERT_EQ(dialog->Tiles().size(), 1u);
        EXPECT_EQ(dialog->Tiles()[0]->Name(), "Cam A");
        kvtest::MouseClick(dialog->CloseButton().Handle(), {4, 4});
    });
    ASSERT_FALSE(AnyDialog());
    EXPECT_EQ(ActionCount(ACTION_ADD_WEBCAM), 1u);
    EXPECT_EQ(RowIds(Bar().MediaGroup()), std::vector<std::string>{"1"});
    EXPECT_EQ(SelectedMedia(), "1");

    // Every camera in use: the box, no dialog, nothing added.
    cameras_ = {Camera("Cam B", "1")};
    RunEntry(ui::kCmdAddWebcam);
    EXPECT_FALSE(AnyDialog());
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, "All available webcams are already used.");
    EXPECT_EQ(ActionCount(ACTION_ADD_WEBCAM), 1u);
}

// The cancel comes first, while the audio list is still empty, so a stray add would show up as a
// row.
TEST_F(AddCameraFlowsTest, MicrophoneAddsTheChosenInputToTheAudioListAndACancelAddsNothing) {
    RunEntry(ui::kCmdAddMicrophone);
    auto* dialog = OpenDialog<ui::CDlgAddMike>();
    ASSERT_NE(dialog, nullptr);
    OnGui([&] { kvtest::MouseClick(dialog->CloseButton().Handle(), {4, 4}); });
    ASSERT_FALSE(AnyDialog());
    EXPECT_EQ(ActionCount(ACTION_ADD_AUDIO_INPUT), 0u);
    EXPECT_TRUE(RowIds(Bar().AudioGroup()).empty());

    RunEntry(ui::kCmdAddMicrophone);
    dialog = OpenDialog<ui::CDlgAddMike>();
    ASSERT_NE(dialog, nullptr);
    OnGui([&] { kvtest::MouseClick(dialog->Buttons().at(1)->Handle(), {5, 5}); });
    ASSERT_FALSE(AnyDialog());
    ASSERT_EQ(ActionCount(ACTION_ADD_AUDIO_INPUT), 1u);
    {
        // The block releases the lock before RowIds waits for the GUI thread; a list handler
        // wanting the same lock there would otherwise block both.
        std::lock_guard<std::mutex> guard(lock_);
        ASSERT_EQ(audio_.size(), 1u);
        EXPECT_EQ(audio_[0].path, "b");
        EXPECT_EQ(audio_[0].kind, kSourceMicrophone);
    }
    EXPECT_EQ(RowIds(Bar().AudioGroup()), std::vector<std::string>{"audio-0"});
    EXPECT_TRUE(RowIds(Bar().MediaGroup()).empty());
}

}  // namespace
