// The scene preview's scale and the scene button's thumbnail in the program's core and user
// interface together: the scale the core answers is the preview window's size over the canvas,
// and a stale scene picture asked for by the scene bar is written by the core and announced to
// the button's pane.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "base/app_folders.h"
#include "base/fit_inside.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/source_desc.h"
#include "tests/main/program_in_process.h"
#include "video/compositor/video_context.h"

namespace {

using namespace std::chrono_literals;
using kvtest::OnGui;
namespace fs = std::filesystem;

class SceneView : public kvtest::ProgramInProcess {};

TEST_F(SceneView, ThePreviewScaleIsThePreviewWindowOverTheCanvas) {
    std::array<double, 2> scale{0.0, 0.0};
    SizeI canvas;
    std::optional<platform::ui::Rect> preview;
    OnGui([&] {
        ui::g_view->DoCommand(kestrava::CMD_GET_PREVIEW_SCALE, &scale);
        ui::g_view->DoCommand(kestrava::CMD_GET_CANVAS_SIZE, &canvas);
        preview = platform::ui::GetWindowBounds(Main().CanvasPanel().Preview().Handle());
    });
    ASSERT_TRUE(preview);
    ASSERT_GT(canvas.width, 0);
    EXPECT_GT(scale[0], 0.0);
    EXPECT_DOUBLE_EQ(scale[0], double(preview->width) / canvas.width);
    EXPECT_DOUBLE_EQ(scale[1], double(preview->height) / canvas.height);
}

TEST_F(SceneView, AStaleScenePictureIsWrittenByTheCoreForTheSceneButton) {
    std::string sceneId;
    OnGui([&] {
        SourceDesc monitor;
        monitor.kind = kSourceMonitor;
        ui::g_view->DoAction(kestrava::ACTION_ADD_MONITOR, &monitor);
        sceneId = app_->Project().GetActiveScene()->id;
    });
    const fs::path thumbnail = fs::path(GetUserDataFolder()) / "thumbnails/scenes" / (sceneId + ".png");
    fs::remove(thumbnail);
    // What the layer list posts once the layers changed.
    OnGui([&] { platform::ui::PostMessage(Main().SceneBar().Handle(), ui::WM_SCENE_THUMBNAIL_STALE, 0, 0); });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !cv::imread(thumbnail.string()).empty(); }, 30s)) << Log();
    EXPECT_GT(cv::imread(thumbnail.string()).rows, 0);
    EXPECT_FALSE(fs::exists(thumbnail.parent_path() / ("~" + sceneId + ".png")));
}

}  // namespace
