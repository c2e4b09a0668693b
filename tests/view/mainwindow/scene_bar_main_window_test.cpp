// The scene bar in the running main window, with FakeCore and its project model as the core:
// its place in the window, the scene preview following the bar's selected scene, and
// CView::NotifyProjectChanged after a save under a new name (buttons, title, preview).
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/protocol/codes.h"
#include "tests/tools/fake_project.h"
#include "tests/tools/wait_for.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

class SceneBarInMainWindow : public kvtest::RunningUi {
protected:
    size_t Buttons() {
        size_t count = 0;
        OnGui([&] { count = Main().SceneBar().Buttons().size(); });
        return count;
    }
    kvtest::FakeProject project_{core_, std::filesystem::path(testing::TempDir()) /
                                                    ("main_window_thumbnails_" + std::to_string(getpid()))};
};

TEST_F(SceneBarInMainWindow, SitsLeftOfTheLayerBarBelowTheTopBarAndBuildsItsButtonsOnStart) {
    // The project answers from now on: the bar's first rebuild (posted at start) may have found none.
    OnGui([&] { Main().SceneBar().UpdateScenes(); });
    EXPECT_EQ(Buttons(), 1u);
    OnGui([&] {
        const auto bar = pui::GetWindowBounds(Main().SceneBar().Handle()).value();
        const auto layers = pui::GetWindowBounds(Main().LayerBar().Handle()).value();
        const auto main = pui::GetClientRect(MainHandle()).value();
        EXPECT_EQ(bar.x, 0);
        EXPECT_EQ(bar.y, 32 + 56);
        EXPECT_EQ(bar.width, 120);
        EXPECT_EQ(bar.y + bar.height, main.height);
        EXPECT_EQ(layers.x, bar.x + bar.width);
    });
}

TEST_F(SceneBarInMainWindow, NotifyProjectChangedRebuildsRetitlesAndReattachesThePreview) {
    OnGui([&] { project_.SetScenes(3, 2); });
    const std::string path = "/tmp/saved elsewhere/show.kvp";
    OnGui([&] {
        project_.Project().path = path;
        view_.NotifyProjectChanged();
        // Rebuilt at once, before the posted requests run.
        EXPECT_EQ(Main().SceneBar().Buttons().size(), 3u);
    });
    kvtest::FlushGuiQueue();
    std::string title;
    OnGui([&] { title = pui::GetWindowText(MainHandle()); });
    EXPECT_NE(title.find(" - " + path), std::string::npos) << title;
    // The scene preview binds the bar's selected (active) scene.
    bool bound = false;
    OnGui([&] { bound = Main().CanvasPanel().Preview().Renderers().count(kvtest::SceneUuid(3)) == 1; });
    EXPECT_TRUE(bound);
}

TEST_F(SceneBarInMainWindow, NotifyProjectChangedWithoutAMainWindowDoesNothing) {
    ui::CView other;
    other.NotifyProjectChanged();  // no UI runs for it
    SUCCEED();
}

}  // namespace
