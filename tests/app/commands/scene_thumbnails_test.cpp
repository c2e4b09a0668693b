// Command 78 with the real canvas thread writing the snapshots and a window of the offscreen GUI
// thread receiving WM_THUMBNAIL_READY: the picture's size at the canvas's aspect, the requests
// refused by their size, the empty, unknown and inactive scenes, a stale snapshot file, two
// requests at once, and a scene deleted while its thumbnail is being written.
#include <filesystem>
#include <fstream>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "added_by_action.h"
#include "app_fixture.h"
#include "base/app_folders.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/scene_thumbnail_request.h"
#include "platform/ui/preview_sink.h"
#include "tests/app/commands/null_preview_sink.h"
#include "platform/ui/window.h"
#include "video/compositor/canvas.h"
#include "video/sources/source_kinds.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

constexpr platform::ui::WindowHandle kPreview = 7;

using NullSink = kvtest::NullPreviewSink;

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    static const auto sink = std::make_shared<NullSink>();
    return window == kPreview ? sink : nullptr;
}

// A window of the GUI thread that keeps the path of every WM_THUMBNAIL_READY it receives.
class ThumbnailWindow : public platform::ui::IMessageTarget {
public:
    ThumbnailWindow() {
        kvtest::OnDispatchThread([&] {
            platform::ui::WindowParams params;
            params.bounds = {0, 0, 160, 90};
            params.target = this;
            handle = platform::ui::CreateWindow(params);
            return 0;
        });
    }
    ~ThumbnailWindow() override {
        kvtest::OnDispatchThread([&] { return platform::ui::DestroyWindow(handle) ? 1 : 0; });
    }
    bool OnWindowMessage(platform::ui::WindowHandle, uint32_t message, platform::ui::WParam,
                         platform::ui::LParam lParam, platform::ui::LResult& result) override {
        if (message != ui::WM_THUMBNAIL_READY) return false;
        std::lock_guard<std::mutex> guard(lock_);
        paths_.push_back(lParam ? *reinterpret_cast<const std::string*>(lParam) : std::string("(none)"));
        result = 1;
        return true;
    }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> guard(lock_);
        return paths_;
    }
    bool WaitForPaths(size_t count) {
        return kvtest::WaitUntil([&] { return Paths().size() >= count; }, std::chrono::seconds(20));
    }

    platform::ui::WindowHandle handle = platform::ui::kNoWindow;

private:
    std::mutex lock_;
    std::vector<std::string> paths_;
};

struct RealKinds {
    RealKinds() { vcapture::RegisterSourceKinds(); }
};

struct SceneThumbnailsFixture : RealKinds, kvtest::AppFixture {
    SceneThumbnailsFixture() {
        logStart = kvtest::LogText().size();
        kvtest::StartDispatchThread();  // it installs a provider of its own
        platform::ui::SetPreviewSinkProvider(&Provide);
    }
    ~SceneThumbnailsFixture() override {
        for (const auto& scene : Project().scenes) scene->videoContext->clearSources();
        platform::ui::SetPreviewSinkProvider(nullptr);
    }

    // The active scene drawn by the canvas thread, which writes its snapshots once a memory
    // renderer reads the canvas back; with a picture, so the scene has a source.
    void DrawActiveScene() {
        PreviewWindowRef preview{"", kPreview};
        Action(ACTION_ATTACH_PREVIEW_WINDOW, &preview);
        ASSERT_NE(ActiveContext().createRenderer(vcapture::kRendererMemory), nullptr);
        if (ActiveContext().getSources()->size() == 0) kvtest::AddPictureByAction(*this, "Logo");
        Project().changed = false;
    }
    SceneThumbnailRequest Request(const std::string& sceneId, int32_t width, int32_t height) {
        SceneThumbnailRequest request;
        request.sceneId = sceneId;
        request.width = width;
        request.height = height;
        request.window = window.handle;
        EXPECT_EQ(Command(CMD_UPDATE_SCENE_THUMBNAIL, &request), 1);
        return request;
    }
    std::string ActiveId() { return Project().GetActiveScene()->id; }
    static fs::path ThumbnailOf(const std::string& sceneId) {
        return fs::path(GetUserDataFolder()) / "thumbnails/scenes" / (sceneId + ".png");
    }
    static fs::path SnapshotOf(const std::string& sceneId) {
        return fs::path(GetUserDataFolder()) / "thumbnails/scenes" / ("~" + sceneId + ".png");
    }
    static void Plant(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    static cv::Size SizeOf(const fs::path& path) {
        const cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
        return {picture.cols, picture.rows};
    }

    size_t logStart = 0;
    ThumbnailWindow window;
};

TEST_F(SceneThumbnailsFixture, ThePictureTakesTheAskedHeightAtTheCanvasAspect) {
    DrawActiveScene();
    struct Case {
        vcapture::CanvasSize canvas;
        int32_t width, height;
        cv::Size written;
    } const cases[] = {
        {{1280, 720}, 160, 90, {160, 90}},
        {{1280, 720}, 999, 90, {160, 90}},  // the width follows the canvas
        {{1920, 1080}, 1, 100, {177, 100}},  // trunc(177.77)
    };
    size_t told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvas.width) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        Canvas().setSize(c.canvas);
        const SceneThumbnailRequest request = Request(ActiveId(), c.width, c.height);
        EXPECT_EQ(request.path, ThumbnailOf(ActiveId()).string());
        ASSERT_TRUE(window.WaitForPaths(++told));
        EXPECT_EQ(window.Paths().back(), request.path);
        EXPECT_EQ(SizeOf(request.path), c.written);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !fs::exists(SnapshotOf(ActiveId())); }));
    }
    EXPECT_FALSE(Project().changed);
}

TEST_F(SceneThumbnailsFixture, ARequestWithoutASizeIsLoggedAndWritesNothing) {
    DrawActiveScene();
    struct Case {
        int32_t width, height;
    } const cases[] = {{0, 90}, {160, 0}, {0, 0}, {-160, 90}, {160, -90}, {160, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const size_t from = kvtest::LogText().size();
        Request(ActiveId(), c.width, c.height);
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return kvtest::LogCount("Thumbnail save error: size not specified", from) == 1; }));
    }
    // A request with a size after them is the first to be written and told.
    Request(ActiveId(), 160, 90);
    ASSERT_TRUE(window.WaitForPaths(1));
    EXPECT_EQ(window.Paths().size(), 1u);
}

TEST_F(SceneThumbnailsFixture, ASceneWithoutSourcesOrAnUnknownOneLosesItsFileAtOnce) {
    const std::string empty = ActiveId();
    const std::string unknown = "0f8fad5b-d9cb-469f-a165-70867728950e";
    for (const std::string& id : {empty, unknown}) {
        SCOPED_TRACE(id);
        Plant(ThumbnailOf(id), "old picture");
        const SceneThumbnailRequest request = Request(id, 160, 90);
        EXPECT_EQ(request.path, ThumbnailOf(id).string());
        EXPECT_FALSE(fs::exists(ThumbnailOf(id)));
    }
    // A scene id that is no UUID names no file: nothing is deleted, no path is given.
    const fs::path planted = fs::path(GetUserDataFolder()) / "thumbnails/scenes/not-a-uuid.png";
    Plant(planted, "kept");
    EXPECT_TRUE(Request("not-a-uuid", 160, 90).path.empty());
    EXPECT_EQ(Read(planted), "kept");
}

TEST_F(SceneThumbnailsFixture, AnInactiveSceneKeepsItsPictureAndNoRunStarts) {
    DrawActiveScene();
    const std::string active = ActiveId();
    Project().AddScene(nullptr);
    kestrava::CScene* inactive = Project().GetScene(1);
    inactive->videoContext->setActive(false, false);
    ASSERT_FALSE(inactive->videoContext->isActive());
    SourceDesc record;
    record.path = (home.Root() / "Logo.png").string();
    kvtest::OnDispatchThread([&] { return app->AddImages(record, CaptureContextOf(inactive->videoContext)) ? 1 : 0; });
    Plant(ThumbnailOf(inactive->id), "old picture");
    Request(inactive->id, 160, 90);
    Request(active, 160, 90);
    ASSERT_TRUE(window.WaitForPaths(1));
    EXPECT_EQ(window.Paths(), std::vector<std::string>{ThumbnailOf(active).string()});
    EXPECT_EQ(Read(ThumbnailOf(inactive->id)), "old picture");
    EXPECT_FALSE(fs::exists(SnapshotOf(inactive->id)));
}

// A snapshot file left by an earlier run that failed would pass for the new one (a square
// picture giving a square thumbnail): it is gone before the canvas is asked for its snapshot.
// The scene is active but not drawn until then, so the canvas keeps the request pending.
TEST_F(SceneThumbnailsFixture, AStaleSnapshotFileIsNotTakenForTheNewOne) {
    fs::create_directories(SnapshotOf(ActiveId()).parent_path());
    ASSERT_TRUE(cv::imwrite(SnapshotOf(ActiveId()).string(), cv::Mat(100, 100, CV_8UC3, cv::Scalar(0, 0, 255))));
    kvtest::AddPictureByAction(*this, "Logo");
    const SceneThumbnailRequest request = Request(ActiveId(), 160, 90);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Canvas().snapshotPending(); }));
    EXPECT_FALSE(fs::exists(SnapshotOf(ActiveId())));
    DrawActiveScene();
    ASSERT_TRUE(window.WaitForPaths(1));
    EXPECT_EQ(window.Paths(), std::vector<std::string>{request.path});
    EXPECT_EQ(SizeOf(request.path), cv::Size(160, 90));
}

TEST_F(SceneThumbnailsFixture, TwoRequestsForOneSceneAreBothWrittenAndTold) {
    DrawActiveScene();
    const SceneThumbnailRequest first = Request(ActiveId(), 160, 90);
    const SceneThumbnailRequest second = Request(ActiveId(), 160, 45);
    ASSERT_TRUE(window.WaitForPaths(2));
    EXPECT_EQ(window.Paths(), (std::vector<std::string>{first.path, second.path}));
    EXPECT_EQ(SizeOf(first.path), cv::Size(80, 45));  // the later run wrote last
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !fs::exists(SnapshotOf(ActiveId())); }));
}

TEST_F(SceneThumbnailsFixture, ASceneDeletedWhileItsThumbnailIsWrittenIsNeverTouched) {
    DrawActiveScene();
    const std::string first = ActiveId();
    Action(ACTION_ADD_SCENE, nullptr);
    const std::string second = ActiveId();
    ASSERT_NE(first, second);
    kvtest::AddPictureByAction(*this, "Other");
    const size_t from = kvtest::LogText().size();
    // Asked and deleted in one go on the UI thread: the run finds no scene after its first wait.
    kvtest::OnDispatchThread([&] {
        SceneThumbnailRequest request;
        request.sceneId = second;
        request.width = 160;
        request.height = 90;
        request.window = window.handle;
        view.DoCommand(CMD_UPDATE_SCENE_THUMBNAIL, &request);
        int32_t index = 1;
        view.DoAction(ACTION_DELETE_SCENE, &index);
        return 0;
    });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return kvtest::LogCount("Thumbnail save error: scene not found", from) == 1; }));
    EXPECT_EQ(Project().scenes.size(), 1u);
    // The remaining scene is still served, and only it.
    const SceneThumbnailRequest request = Request(first, 160, 90);
    ASSERT_TRUE(window.WaitForPaths(1));
    EXPECT_EQ(window.Paths(), std::vector<std::string>{request.path});
    EXPECT_FALSE(fs::exists(ThumbnailOf(second)));
    EXPECT_FALSE(fs::exists(SnapshotOf(second)));
}

}  // namespace
