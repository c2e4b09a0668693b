// The layer bar's "Browser" and "IP Camera" entries with FakeCore as the core: the dialog's
// address reaches the core with the right action, the new layer is selected, and a cancelled
// dialog or a refused address adds or selects nothing.
#include <gtest/gtest.h>

#include <mutex>

#include "base/protocol/codes.h"
#include "platform/ui/gui_thread.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_add_address.h"
#include "view/drop_down.h"
#include "view/mainwindow/layer_bar.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// Runs the whole way from a layer bar entry to the core and back to the selection, with the core's
// side played by handlers on core_. SetUp registers the handlers, then starts the UI. OpenFromBar
// sends the bar's command and finds the dialog, the test fills in or closes it, and WaitForFlowEnd
// lets the flow finish before Actions and Selected are read. The handlers share video_ and added_
// under lock_: an accepted address goes into the list that the scene query returns.
class AddAddressFlowTest : public kvtest::RunningUi {
protected:
    void SetUp() override {
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = video_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_RECENT_BROWSERS, [](auto&) { return 1; });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_RECENT_IPCAMS, [](auto&) { return 1; });
        // The core takes an address when it has a host, names the layer after it and gives its id.
        for (uint32_t action : {ACTION_ADD_URL, ACTION_ADD_IPCAM}) {
            // The action is captured by value, as the handler outlives the loop variable; it
            // decides the kind of the new layer.
            core_.OnAction<SourceDesc>(action, [this, action](SourceDesc& record) {
                std::lock_guard<std::mutex> guard(lock_);
                // Refused before anything is changed, so neither the counter nor the layer list
                // moves.
                if (record.path.find("refused") != std::string::npos) return 0;
                // The record is a reference, so the id written here is the answer the caller gets.
                // The layer copied from it next carries the same id, by which the list can select
                // it.
                record.id = "new-" + std::to_string(++added_);
                SourceDesc layer = record;
                layer.kind = action == ACTION_ADD_URL ? kSourceWebPage : kSourceIpCamera;
                layer.name = record.path;
                layer.zOrder = 0;
                layer.sourceNumber = added_;
                // The new layer takes place 0, so layers at 0 and 1 move to 1 and 2 first.
                // Inserting at the front keeps the list in this order.
                for (SourceDesc& known : video_) ++known.zOrder;
                video_.insert(video_.begin(), layer);
                return 1;
            });
        }
        // Comes last so that the handlers are in place when the UI starts asking for its lists.
        RunningUi::SetUp();
    }

    // Chooses the bar's entry and waits for its dialog's nested loop; null when none opened.
    ui::CDlgAddAddress* OpenFromBar(int command) {
        // Posted and not run through OnGui: the command returns only when the dialog's nested loop
        // has ended, so waiting for it would block the test before it could use the dialog.
        pui::PostToGuiThread([this, command] { ui::SendCommand(Main().LayerBar().Handle(), command, 0, 0); });
        ui::CDlgAddAddress* dialog = nullptr;
        // Gives up after 500 round trips to the GUI thread. The cast yields null both when no
        // dialog is open and when it is one of another type.
        for (int i = 0; i < 500 && !dialog; ++i)
            OnGui([&] { dialog = dynamic_cast<ui::CDlgAddAddress*>(ui::CDialog::InnermostModal()); });
        return dialog;
    }
    // Waits until the flow has left its dialog.
    void WaitForFlowEnd() {
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) OnGui([&] { ended = ui::CDialog::InnermostModal() == nullptr; });
        EXPECT_TRUE(ended);
        // The dialog is gone at this point, but work may still be queued behind it; it is run off
        // before a test looks at the results.
        kvtest::FlushGuiQueue();
    }
    std::string Selected() {
        std::string id;
        OnGui([&] { id = Main().LayerBar().MediaGroup().List().GetSelectedId(); });
        return id;
    }
    // The add actions sent (the preview's attach and detach left out).
    std::vector<uint32_t> Actions() {
        std::vector<uint32_t> codes;
        for (const auto& call : core_.Calls())
            if (call.kind == kvtest::FakeCore::Kind::kAction && (call.code == ACTION_ADD_URL || call.code == ACTION_ADD_IPCAM))
                codes.push_back(call.code);
        return codes;
    }

    std::mutex lock_;
    std::vector<SourceDesc> video_;
    int added_ = 0;
};

TEST_F(AddAddressFlowTest, ConfirmedAddressesReachTheCoreAndTheNewLayerIsSelected) {
    // The typed addresses have no scheme. The flow puts one in front that fits the entry, http for
    // the browser and rtsp for the camera, and leaves port and path as typed.
    struct Case {
        int command;
        const char* title;
        const char* typed;
        uint32_t action;
        const char* sent;
    } cases[] = {
        {ui::kCmdAddBrowser, "Add Browser", "example.com/live", ACTION_ADD_URL, "http://example.com/live"},
        {ui::kCmdAddIpCamera, "Add IP Camera", "10.0.0.5:554/stream", ACTION_ADD_IPCAM, "rtsp://10.0.0.5:554/stream"},
    };
    int added = 0;
    for (const Case& c : cases) {
        // Forgets the case before, so that exactly one add action is expected each time.
        core_.ClearCalls();
        ui::CDlgAddAddress* dialog = OpenFromBar(c.command);
        ASSERT_NE(dialog, nullptr) << c.title;
        OnGui([&] {
            EXPECT_EQ(dialog->Name(), c.title);
            pui::SetWindowText(dialog->AddressField()->Handle(), c.typed);
            // Command 1 confirms the dialog, like its OK button.
            ui::SendCommand(dialog->Handle(), 1, 0, pui::kNoWindow);
        });
        WaitForFlowEnd();
        ASSERT_EQ(Actions(), std::vector<uint32_t>{c.action}) << c.title;
        for (const auto& call : core_.Calls()) {
            if (call.kind == kvtest::FakeCore::Kind::kAction && call.code == c.action) {
                EXPECT_EQ(std::any_cast<SourceDesc>(call.record).path, c.sent);
            }
        }
        // The local counter runs along with the one in the handler: "new-1" for the browser,
        // "new-2" for the camera.
        EXPECT_EQ(Selected(), "new-" + std::to_string(++added)) << c.title;
    }
}

TEST_F(AddAddressFlowTest, ACancelledDialogAddsNothingAndARefusedAddressSelectsNothing) {
    for (int command : {ui::kCmdAddBrowser, ui::kCmdAddIpCamera}) {
        ui::CDlgAddAddress* dialog = OpenFromBar(command);
        ASSERT_NE(dialog, nullptr);
        OnGui([&] { ui::SendCommand(dialog->Handle(), ui::kCmdDialogClose, 0, pui::kNoWindow); });
        WaitForFlowEnd();
    }
    EXPECT_TRUE(Actions().empty());

    ui::CDlgAddAddress* dialog = OpenFromBar(ui::kCmdAddBrowser);
    ASSERT_NE(dialog, nullptr);
    OnGui([&] {
        // The name contains "refused", so the handler answers 0. The action is still sent and
        // recorded once, but no layer comes of it and the selection stays empty.
        pui::SetWindowText(dialog->AddressField()->Handle(), "refused.example");
        ui::SendCommand(dialog->Handle(), 1, 0, pui::kNoWindow);
    });
    WaitForFlowEnd();
    EXPECT_EQ(Actions(), std::vector<uint32_t>{ACTION_ADD_URL});
    EXPECT_EQ(Selected(), "");
}

}  // namespace
