// A quit signal while the add-webcam dialog waits for the user: the dialog ends and every tile's
// preview is stopped. A program of its own: the quit cannot be taken back.
#include <gtest/gtest.h>

#include "base/protocol/codes.h"
#include "platform/ui/message_loop.h"
#include "tests/view/dialogs/pick_dialog_fixture.h"
#include "view/dialogs/add_camera_dialog.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;

class AddCameraQuitTest : public kvtest::PickDialogTest {};

TEST_F(AddCameraQuitTest, QuitSignalEndsTheDialogAndStopsEveryPreview) {
    core_.OnCommand<std::vector<WebcamInfo>>(CMD_ENUM_WEBCAMS, [](std::vector<WebcamInfo>& list) {
        for (const char* id : {"0", "1", "2"})
            list.push_back({"Cam", id, std::string("/dev/video") + id, 0, 0, 0, 0.0f, {{640, 480, 30.0f}}});
        return 1;
    });
    core_.OnCommand<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW, [](SourcePreviewDesc&) { return 1; });
    core_.OnCommand<SourcePreviewDesc>(CMD_STOP_SOURCE_PREVIEW, [](SourcePreviewDesc&) { return 1; });
    ui::CDlgAddCamera& dialog = Open<ui::CDlgAddCamera>();
    ASSERT_TRUE(Running(dialog));
    ASSERT_EQ(Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW).size(), 3u);

    pui::CancelAllQuestions();
    EXPECT_EQ(Result(), 0xF060);
    const auto started = Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW);
    const auto stopped = Records<SourcePreviewDesc>(CMD_STOP_SOURCE_PREVIEW);
    ASSERT_EQ(stopped.size(), started.size());
    for (size_t i = 0; i < started.size(); ++i) {
        EXPECT_EQ(stopped[i].window, started[i].window);
        EXPECT_EQ(stopped[i].idText, started[i].idText);
    }
    kvtest::OnGui([&] { EXPECT_TRUE(dialog.Tiles().empty()); });
}

}  // namespace
