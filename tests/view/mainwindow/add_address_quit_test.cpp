// A quit signal while "Add Browser", opened from the layer bar, waits with an address typed:
// the dialog ends at once, nothing is added, and the main window is enabled again. A program of
// its own: the quit cannot be taken back.
#include <gtest/gtest.h>

#include "base/protocol/codes.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_add_address.h"
#include "view/drop_down.h"
#include "view/mainwindow/layer_bar.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

class AddAddressQuitTest : public kvtest::RunningUi {};

TEST_F(AddAddressQuitTest, QuitSignalEndsTheBrowserFlowWithoutAddingAnything) {
    core_.OnCommand<std::vector<SourceDesc>>(kestrava::CMD_LIST_RECENT_BROWSERS, [](auto&) { return 1; });
    core_.OnAction<SourceDesc>(kestrava::ACTION_ADD_URL, [](SourceDesc&) { return 1; });
    pui::PostToGuiThread([this] { ui::SendCommand(Main().LayerBar().Handle(), ui::kCmdAddBrowser, 0, 0); });
    ui::CDlgAddAddress* dialog = nullptr;
    for (int i = 0; i < 500 && !dialog; ++i)
        OnGui([&] { dialog = dynamic_cast<ui::CDlgAddAddress*>(ui::CDialog::InnermostModal()); });
    ASSERT_NE(dialog, nullptr);
    OnGui([&] { pui::SetWindowText(dialog->AddressField()->Handle(), "example.org"); });
    EXPECT_FALSE(MainEnabled());

    pui::CancelAllQuestions();
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) OnGui([&] { ended = ui::CDialog::InnermostModal() == nullptr; });
    EXPECT_TRUE(ended);
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(MainEnabled());
    for (const auto& call : core_.Calls())
        EXPECT_FALSE(call.kind == kvtest::FakeCore::Kind::kAction && call.code == kestrava::ACTION_ADD_URL);
}

}  // namespace
