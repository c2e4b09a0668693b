// The downloaded update's offer in the running main window: No keeps everything, Yes opens the
// installer's folder (never runs the file), hides the window and quits; no record, no box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/update_info.h"
#include "platform/ui/recording_shell.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

// Drives the real main window with the downloaded-update message and judges the outcome from what
// was recorded: message boxes, shell commands and calls to the fake core. An answer has to be
// queued before the post, because the post returns only after the GUI queue has been flushed.
class UpdateOfferTest : public kvtest::RunningUi {
protected:
    // The message carries just the record's address, so the record must outlive its handling; the
    // flush before returning lets a test pass a local.
    void Post(const UpdateInfo* update) {
        OnGui([&] {
            pui::PostMessage(MainHandle(), ui::WM_UPDATE_DOWNLOADED, reinterpret_cast<pui::WParam>(update), 0);
        });
        kvtest::FlushGuiQueue();
    }
    // Searches every recorded call, so one quit keeps this true; the No round must therefore be
    // checked before the Yes round.
    bool Quit() const {
        const auto calls = core_.Calls();
        return std::any_of(calls.begin(), calls.end(), [](const kvtest::FakeCore::Call& call) {
            return call.kind == kvtest::FakeCore::Kind::kAction && call.code == kestrava::ACTION_QUIT;
        });
    }
    pui::RecordingShell shell_;
};

TEST_F(UpdateOfferTest, NoKeepsTheProgramAndYesOpensTheFolderAndQuits) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const UpdateInfo update{folder / "kestrava-setup-2.1.0.bin", "2.1.0"};
    // Baseline for the counts below, so boxes recorded earlier do not matter.
    const size_t before = boxes_.Boxes().size();

    Post(nullptr);
    EXPECT_EQ(boxes_.Boxes().size(), before);

    boxes_.QueueAnswer(pui::IDNO);
    Post(&update);
    auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text,
              "A new version of Kestrava v2.1.0 is downloaded and ready to be installed.\n\nClick Yes to install it "
              "now or click No and install it manually later from\n" +
                  update.installerPath.string() + "\n\nDo you want to install the update now?\n");
    EXPECT_EQ(boxes.back().caption, "Kestrava update available");
    EXPECT_EQ(boxes.back().type, pui::MB_YESNO);
    EXPECT_TRUE(shell_.Commands().empty());
    EXPECT_FALSE(Quit());

    boxes_.QueueAnswer(pui::IDYES);
    Post(&update);
    // The whole list is compared: one command across both rounds, with the folder as its argument,
    // not the installer's path.
    EXPECT_EQ(shell_.Commands(), (std::vector<pui::ShellCommand>{{pui::kXdgOpen, {folder.string()}}}));
    OnGui([&] { EXPECT_FALSE(pui::IsWindowVisible(MainHandle())); });
    EXPECT_TRUE(Quit());
}

}  // namespace
