// The preset editor and the restream parameters dialog as the X server shows them over the main
// window, at 100 % and 150 %; the pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/screen.h"
#include "tests/view/dialogs/dialogs_on_screen.h"
#include "view/dialogs/dlg_restream.h"
#include "view/dialogs/dlg_stream_channel.h"
#include "view/dialogs/dlg_stream_preset.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;
using kvtest::DialogsOnScreen;
using kvtest::TitleTextHeight;

// The core answers the restream preset from the store.
void AnswerRestreamPreset(DialogsOnScreen& screen) {
    screen.Core().OnCommand<StreamPreset>(kestrava::CMD_GET_RESTREAM_PRESET, [](StreamPreset& preset) {
        CAutoLock lock(StreamPresetLock());
        preset = GetRestreamPreset();
        return 1;
    });
}

TEST(PresetDialogsOnScreen, EditorAndRestreamDialogAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        AnswerRestreamPreset(screen);
        const std::string suffix = "_" + std::to_string(scale);
        for (const QImage& picture : {screen.Picture<ui::CDlgStreamPreset>("preset_editor" + suffix),
                                      screen.Picture<ui::CDlgRestream>("restream_parameters" + suffix)}) {
            EXPECT_EQ(picture.width(), 640 * scale / 100);
            EXPECT_EQ(picture.height(), 706 * scale / 100);
        }
    }
}

TEST(PresetDialogsOnScreen, DialogTitlesFollowTheScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    std::map<int, int> height;
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        AnswerRestreamPreset(screen);
        height[scale] = TitleTextHeight(screen.Picture<ui::CDlgStreamPreset>("preset_editor_title_" + std::to_string(scale)), scale);
        EXPECT_GT(height[scale], 10 * scale / 100) << scale;
    }
    EXPECT_NEAR(height[150], height[100] * 1.5, 2.0) << height[100] << " at 100 %";
}

// "Add Channel" is 828 units high: at 150 % (1242 pixels) it does not fit the test server's 1080
// lines, so it is laid out at 100 %, whole and inside the screen, title and buttons included.
TEST(PresetDialogsOnScreen, AddChannelFitsTheScreenAtEveryScale) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    pui::Rect screenArea{};
    std::map<int, int> titleHeight;
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        AnswerRestreamPreset(screen);
        pui::RunOnGuiThread([&] {
            screenArea = pui::GetNearestScreenAreas(pui::kNoWindow).value_or(pui::ScreenAreas{}).work;
        });
        ASSERT_EQ(screenArea.height, 1080) << "the test server's screen";
        const auto shot = screen.Show([] { return std::make_unique<ui::CDlgStreamChannel>(""); },
                                      "add_channel_" + std::to_string(scale));
        EXPECT_EQ(shot.area.width, 640) << scale;
        EXPECT_EQ(shot.area.height, 828) << scale;
        EXPECT_GE(shot.area.y, screenArea.y) << scale;
        EXPECT_LE(shot.area.y + shot.area.height, screenArea.y + screenArea.height) << scale;
        EXPECT_GE(shot.area.x, screenArea.x) << scale;
        EXPECT_LE(shot.area.x + shot.area.width, screenArea.x + screenArea.width) << scale;
        titleHeight[scale] = TitleTextHeight(shot.picture, 100);
    }
    EXPECT_EQ(titleHeight[150], titleHeight[100]);  // drawn at 100 % both times
}

}  // namespace
