// A quit signal while a modal dialog and a chooser over it wait for the user: both end at once,
// the main window is enabled again, and dialogs opened afterwards end without a loop. A program
// of its own: the quit cannot be taken back.
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using kvtest::CountingDialog;
using kvtest::OnGui;

class DialogQuitTest : public kvtest::RunningUi {};

TEST_F(DialogQuitTest, QuitSignalEndsTheModalDialogAndItsChooser) {
    std::unique_ptr<CountingDialog> dialog;
    OnGui([&] { dialog = std::make_unique<CountingDialog>(); });
    const auto run = StartModal(*dialog);

    // The Qt chooser, opened over the dialog inside its loop.
    pui::SetChoosers(nullptr);
    auto chosen = std::make_shared<std::atomic<int>>(-1);
    pui::PostToGuiThread([chosen, owner = dialog->Handle()] {
        pui::FileChooserRequest request;
        request.owner = owner;
        request.title = "Open a project";
        *chosen = static_cast<int>(pui::GetChoosers().OpenFiles(request).size());
    });
    kvtest::FlushGuiQueue();
    EXPECT_FALSE(MainEnabled());

    pui::CancelAllQuestions();
    EXPECT_EQ(run.Wait(), 0xF060);
    EXPECT_EQ(*chosen, 0) << "the chooser answers as cancelled";
    EXPECT_TRUE(MainEnabled());
    OnGui([&] {
        EXPECT_EQ(dialog->closed, 1);
        EXPECT_EQ(pui::MessageLoopDepth(), 1) << "the main loop goes on until the core quits";
    });

    // Nobody is there to answer a dialog opened now: it ends at once, without disabling anything.
    std::unique_ptr<CountingDialog> later;
    int result = -1;
    OnGui([&] {
        later = std::make_unique<CountingDialog>();
        result = later->DoModal();
        EXPECT_EQ(later->closed, 1);
        EXPECT_TRUE(pui::IsWindowEnabled(MainHandle()));
        EXPECT_TRUE(pui::GetChoosers().OpenFiles({}).empty());
    });
    EXPECT_EQ(result, 0);
    OnGui([&] {
        dialog.reset();
        later.reset();
    });
}

}  // namespace
