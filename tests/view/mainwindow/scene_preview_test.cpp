// The scene preview under a stand-in main window that records what is posted to it, with
// FakeCore as the core: one renderer child per scene reused on switching, the empty-scene state,
// and clicks, hovers and right clicks turned into canvas points.
#include "view/mainwindow/scene_preview.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/source_desc.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/ui_input.h"
#include "view/view.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;
using ui::LResult;
using ui::LParam;
using ui::WindowHandle;
using ui::WParam;

struct Posted {
    uint32_t message;
    int x, y;
    bool operator==(const Posted&) const = default;
};

// A main window holding only a 960 x 540 scene preview; it keeps every private message.
class RecordingMain : public ui::CWindow {
public:
    bool Build() {
        const ui::Bounds bounds{0, 0, 1000, 600};
        if (!Create(pui::kNoWindow, "Static", pui::WS_POPUP | pui::WS_VISIBLE, &bounds, "main", 0)) return false;
        const ui::Bounds box{0, 0, 960, 540};
        if (!preview.Create(window_, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &box, "Scene Preview", 0)) return false;
        preview.Show(true);
        return true;
    }
    LResult OnMessage(WindowHandle, uint32_t message, WParam, LParam lParam) override {
        std::lock_guard<std::mutex> guard(lock);
        posted.push_back({message, pui::GetXParam(lParam), pui::GetYParam(lParam)});
        return 1;
    }
    std::vector<Posted> Taken() {
        kvtest::FlushGuiQueue();
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Posted> taken;
        taken.swap(posted);
        return taken;
    }

    ui::CScenePreview preview;
    std::mutex lock;
    std::vector<Posted> posted;
};

class ScenePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::g_view = &view_;
        view_.SetMainWindowFactory({[] { return std::make_unique<RecordingMain>(); },
                                    [](ui::CWindow& window) { return static_cast<RecordingMain&>(window).Build(); }});
        core_.OnCommand<std::array<double, 2>>(CMD_GET_PREVIEW_SCALE, [this](std::array<double, 2>& scale) {
            scale = {scale_, scale_};
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [this](std::vector<SourceDesc>& list) {
            for (int i = 0; i < layers_; ++i) list.emplace_back().visible = true;
            list.emplace_back().visible = false;  // hidden layers do not count
            return 1;
        });
        core_.OnAction<PreviewWindowRef>(ACTION_ATTACH_PREVIEW_WINDOW);
        ASSERT_TRUE(view_.StartUiThread());
        bool shown = false;
        for (int i = 0; i < 300 && !shown; ++i)
            pui::RunOnGuiThread([&] { shown = pui::IsWindowVisible(view_.GetMainWindowHandle()); });
        ASSERT_TRUE(shown);
        OnGui([&] { Preview().SetSceneIdSource([this] { return scene_; }); });
    }
    void TearDown() override {
        view_.StopUiThread();
        ui::g_view = nullptr;
    }
    RecordingMain& Main() { return static_cast<RecordingMain&>(*view_.GetMainWindow()); }
    ui::CScenePreview& Preview() { return Main().preview; }
    void Attach(const std::string& scene) {
        scene_ = scene;
        OnGui([&] { Preview().AttachActiveScene(); });
    }
    // The scene id and whether it shows, for every renderer child.
    std::vector<std::pair<std::string, bool>> Shown() {
        std::vector<std::pair<std::string, bool>> shown;
        OnGui([&] {
            for (const auto& [id, renderer] : Preview().Renderers())
                shown.emplace_back(id, pui::IsWindowVisible(renderer->Handle()));
        });
        return shown;
    }

    ui::CView view_;
    kvtest::FakeCore core_{view_};
    std::string scene_;
    std::atomic<int> layers_{1};
    std::atomic<double> scale_{0.5};
};

TEST_F(ScenePreviewTest, SwitchingScenesReusesEachScenesRendererWindow) {
    Attach("scene-a");
    Attach("scene-b");
    Attach("scene-a");
    std::vector<PreviewWindowRef> attached;
    for (const auto& call : core_.Calls())
        if (call.code == ACTION_ATTACH_PREVIEW_WINDOW) attached.push_back(std::any_cast<PreviewWindowRef>(call.record));
    ASSERT_EQ(attached.size(), 3u);
    EXPECT_EQ(attached[0].sceneId, "scene-a");
    EXPECT_EQ(attached[1].sceneId, "scene-b");
    EXPECT_EQ(attached[2].sceneId, "scene-a");
    EXPECT_EQ(attached[2].window, attached[0].window);  // no new window
    EXPECT_NE(attached[1].window, attached[0].window);
    EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, bool>>{{"scene-a", true}, {"scene-b", false}}));

    // Every renderer child fills the preview and lets the mouse through to it.
    ui::Bounds bounds;
    OnGui([&] { bounds = Preview().Renderers().at("scene-b")->GetBoundsInParent(); });
    EXPECT_EQ(bounds, (ui::Bounds{0, 0, 960, 540}));
}

TEST_F(ScenePreviewTest, EmptySceneShowsThePictureUntilALayerArrives) {
    layers_ = 0;
    Attach("");  // no scene button selected: the core's active scene
    EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, bool>>{{"", false}}));
    EXPECT_TRUE(Preview().IsEmptyScene());

    layers_ = 1;
    core_.ClearCalls();
    LResult answer = 0;
    OnGui([&] { answer = pui::SendMessage(Preview().Handle(), ui::WM_LAYERS_CHANGED, 0, 0); });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, bool>>{{"", true}}));
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{CMD_LIST_SCENE_SOURCES}));  // refreshed, not attached again
}

TEST_F(ScenePreviewTest, MouseInputBecomesCanvasPointsForTheMainWindow) {
    const WindowHandle preview = Preview().Handle();
    Main().Taken();
    // Scale 0.5 both ways: (480, 270) on the preview is (960, 540) on the canvas.
    OnGui([&] {
        kvtest::MousePress(preview, {480, 270});
        kvtest::MouseRelease(preview, {480, 270});
    });
    EXPECT_EQ(Main().Taken(), (std::vector<Posted>{{ui::WM_PREVIEW_CLICK, 960, 540}}));

    // A press, a one-pixel move and a release: a hover (none while the button is held) and no click.
    OnGui([&] {
        kvtest::MousePress(preview, {100, 100});
        kvtest::MouseDrag(preview, {101, 100});
        kvtest::MouseRelease(preview, {101, 100});
        kvtest::MouseMove(preview, {102, 100});
    });
    EXPECT_EQ(Main().Taken(), (std::vector<Posted>{{ui::WM_PREVIEW_HOVER, 204, 200}}));

    OnGui([&] { kvtest::MouseClick(preview, {10, 20}, kvtest::Mouse::kRight); });
    EXPECT_EQ(Main().Taken(), (std::vector<Posted>{{ui::WM_PREVIEW_RIGHT_CLICK, 20, 40}}));

    // No canvas yet (scale 0): nothing is posted.
    scale_ = 0.0;
    OnGui([&] {
        kvtest::MouseClick(preview, {10, 20});
        kvtest::MouseMove(preview, {30, 20});
    });
    EXPECT_TRUE(Main().Taken().empty());
}

}  // namespace
