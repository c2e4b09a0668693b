// Open... as the top bar sends it, in the program's core and user interface together: the
// replaced project's active scene is shown in the preview again and the title names its file.
// The preview binding also gives the new canvases their drawing device, without which nothing
// would be composed, not even for a recording.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/commands/scene_capture_context.h"
#include "base/protocol/codes.h"
#include "tests/main/program_in_process.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"

namespace {

using namespace std::chrono_literals;
using kvtest::OnGui;

class OpenProject : public kvtest::ProgramInProcess {
protected:
    // Window renderers of the active scene, read on the GUI thread where the core's state changes:
    // the scene preview's and the live pane of the scene's button in the scene bar.
    int PreviewBindings() {
        int count = 0;
        OnGui([&] {
            kestrava::CScene* scene = app_->Project().GetActiveScene();
            vcapture::ICaptureContext* context = scene ? kestrava::CaptureContextOf(scene->videoContext) : nullptr;
            vcapture::IVideoRenderers* renderers = context ? context->getRenderers() : nullptr;
            if (!renderers) return;
            for (vcapture::IVideoRenderer* renderer : capture::CollectionRange(*renderers))
                if (dynamic_cast<vcapture::IWindowRenderer*>(renderer)) ++count;
        });
        return count;
    }
    std::string Title() {
        std::string title;
        OnGui([&] { title = platform::ui::GetWindowText(uiView_.GetMainWindowHandle()); });
        return title;
    }
};

TEST_F(OpenProject, TheOpenedProjectsActiveSceneIsPreviewedAndTitled) {
    ASSERT_TRUE(kvtest::WaitUntil([&] { return PreviewBindings() == 2; }, 20s)) << PreviewBindings();
    const std::string other = (home_.Root() / "other.xml").string();
    std::ofstream(other) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"Other\" ver=\"1.4\"></project>\n";
    OnGui([&] {
        std::string path = other;
        ui::g_view->DoCommand(kestrava::CMD_OPEN_PROJECT, &path);
    });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return PreviewBindings() == 2; }, 20s))
        << "the new scene is not previewed: " << PreviewBindings();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Title().find(" - " + other) != std::string::npos; }, 20s)) << Title();
}

}  // namespace
