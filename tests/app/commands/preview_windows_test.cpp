// Binding windows to scenes through actions 8 and 10: one window renderer per window and scene,
// a window in one scene at a time, and nothing kept for windows the user interface does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "base/source_preview_desc.h"
#include "platform/ui/preview_sink.h"
#include "tests/app/commands/null_preview_sink.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "video/compositor/source_registry.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/window_renderer.h"
#include "video/sources/image_file_source.h"
#include "video/sources/text_source.h"
#include "video/sources/video_file_source.h"
#include "tests/tools/wait_for.h"

using namespace kestrava;

namespace {

constexpr platform::ui::WindowHandle kMainPreview = 7;
constexpr platform::ui::WindowHandle kDialogPreview = 8;
constexpr platform::ui::WindowHandle kFilePreview = 9;
constexpr platform::ui::WindowHandle kTextPreview = 10;
constexpr platform::ui::WindowHandle kUnknownWindow = 99;

using NullSink = kvtest::NullPreviewSink;

// A window that keeps the centre pixel (B, G, R) of the last frame.
class CentreSink : public NullSink {
public:
    bool Present(const uint8_t* pixels, int width, int height, int stride) override {
        const uint8_t* p = pixels + ptrdiff_t(height / 2) * stride + 4 * (width / 2);
        centre.store(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        return true;
    }
    std::atomic<uint32_t> centre{0};
};

std::shared_ptr<CentreSink> FileSink() {
    static const auto sink = std::make_shared<CentreSink>();
    return sink;
}

// A window that keeps the largest R + G + B of any pixel of the last frame.
class BrightestSink : public NullSink {
public:
    bool Present(const uint8_t* pixels, int width, int height, int stride) override {
        int most = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = pixels + ptrdiff_t(y) * stride + 4 * x;
                most = std::max(most, p[0] + p[1] + p[2]);
            }
        brightest.store(most);
        return true;
    }
    std::atomic<int> brightest{0};
};

std::shared_ptr<BrightestSink> TextSink() {
    static const auto sink = std::make_shared<BrightestSink>();
    return sink;
}

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    static const auto sink = std::make_shared<NullSink>();
    if (window == kFilePreview) return FileSink();
    if (window == kTextPreview) return TextSink();
    return window == kMainPreview || window == kDialogPreview ? sink : nullptr;
}

struct PreviewWindowsFixture : kvtest::AppFixture {
    PreviewWindowsFixture() {
        kvtest::StartDispatchThread();
        platform::ui::SetPreviewSinkProvider(&Provide);
        Project().AddScene(nullptr);
        sceneA = Project().GetScene(0)->id;
        sceneB = Project().GetScene(1)->id;
    }
    ~PreviewWindowsFixture() override { platform::ui::SetPreviewSinkProvider(nullptr); }

    void Attach(const std::string& scene, platform::ui::WindowHandle window) {
        PreviewWindowRef ref{scene, window};
        EXPECT_EQ(Action(ACTION_ATTACH_PREVIEW_WINDOW, &ref), 0);
    }
    void Detach(const std::string& scene, platform::ui::WindowHandle window) {
        PreviewWindowRef ref{scene, window};
        EXPECT_EQ(Action(ACTION_DETACH_PREVIEW_WINDOW, &ref), 0);
    }
    // The windows the scene's renderers are bound to, in order.
    std::vector<platform::ui::WindowHandle> Windows(const std::string& scene) {
        std::vector<platform::ui::WindowHandle> windows;
        auto* context = CaptureContextOf(Project().FindScene(scene)->videoContext);
        for (vcapture::IVideoRenderer* renderer : capture::CollectionRange(*context->getRenderers())) {
            EXPECT_EQ(renderer->getKind(), vcapture::kRendererWindow);
            windows.push_back(dynamic_cast<vcapture::IWindowRenderer&>(*renderer).getWindow());
        }
        return windows;
    }
    using Handles = std::vector<platform::ui::WindowHandle>;

    std::string sceneA;
    std::string sceneB;
};

TEST_F(PreviewWindowsFixture, AWindowShowsOneSceneWithOneRenderer) {
    // An empty id is the active scene (the first); a second attach adds nothing.
    Attach("", kMainPreview);
    Attach(sceneA, kMainPreview);
    EXPECT_EQ(Windows(sceneA), Handles{kMainPreview});

    // Moved to B: gone from A first.
    Attach(sceneB, kMainPreview);
    Attach(sceneA, kDialogPreview);
    EXPECT_EQ(Windows(sceneA), Handles{kDialogPreview});
    EXPECT_EQ(Windows(sceneB), Handles{kMainPreview});

    // An unknown scene takes the window from every scene and binds it nowhere.
    Attach("no such scene", kDialogPreview);
    EXPECT_TRUE(Windows(sceneA).empty());
    EXPECT_EQ(Windows(sceneB), Handles{kMainPreview});
    EXPECT_FALSE(Project().changed);
}

TEST_F(PreviewWindowsFixture, UnknownWindowsAndScenesDoNothing) {
    Attach("", kUnknownWindow);
    EXPECT_TRUE(Windows(sceneA).empty());

    Attach(sceneB, kMainPreview);
    Detach("", kMainPreview);  // an empty id finds no scene
    Detach("no such scene", kMainPreview);
    Detach(sceneB, kDialogPreview);
    Detach(sceneA, kMainPreview);
    EXPECT_EQ(Windows(sceneB), Handles{kMainPreview});

    Detach(sceneB, kMainPreview);
    EXPECT_TRUE(Windows(sceneB).empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace

namespace {

int g_monitorsMade = 0;

vcapture::ICaptureSource* CountedMonitor(vcapture::CVideoContext& context, vcapture::CMMFLayer& layer) {
    ++g_monitorsMade;
    return kvtest::CreateTestSource<5>(context, layer);
}

// Source previews with the test sources standing in for monitors and webcams.
struct SourcePreviewFixture : PreviewWindowsFixture {
    SourcePreviewFixture() {
        for (int32_t kind : {1, 2, 3, 5, 6}) old[kind] = vcapture::RegisterSourceCreator(kind, creators[kind]);
    }
    ~SourcePreviewFixture() override {
        for (const auto& [kind, creator] : old) vcapture::RegisterSourceCreator(kind, creator);
    }
    void Start(SourcePreviewDesc request) { EXPECT_EQ(Command(CMD_START_SOURCE_PREVIEW, &request), 1); }
    void Stop(SourcePreviewDesc request) { EXPECT_EQ(Command(CMD_STOP_SOURCE_PREVIEW, &request), 1); }
    std::map<int32_t, vcapture::SourceCreator> creators{
        {1, &kvtest::CreateTestSource<1>}, {2, &vcapture::CreateVideoFileSource}, {3, &vcapture::CreateImageFileSource},
        {5, &CountedMonitor},               {6, &vcapture::CreateTextSource}};
    std::map<int32_t, vcapture::SourceCreator> old;
};

TEST_F(SourcePreviewFixture, EqualKeysShareOneContextAndMonitorsAreReused) {
    const size_t logStart = kvtest::LogText().size();
    g_monitorsMade = 0;
    const SourcePreviewDesc monitor{kMainPreview, "Screen", "", kSourceMonitor};
    Start(monitor);
    Start({kDialogPreview, "Screen", "", kSourceMonitor});  // the same key: the same context, no new source
    EXPECT_EQ(kvtest::LogCount("Creating video capture canvas", logStart), 1);
    EXPECT_EQ(g_monitorsMade, 1);
    const SourcePreviewDesc webcam{kMainPreview, "/dev/video0", "Cam", kSourceWebcam};
    Start(webcam);
    EXPECT_EQ(kvtest::LogCount("Creating video capture canvas", logStart), 2);

    Stop({kUnknownWindow, "never started", "", kSourceMonitor});
    EXPECT_EQ(kvtest::LogCount("Deleting canvas", logStart), 0);
    Stop(monitor);
    Stop(monitor);  // already stopped
    Stop(webcam);
    // The canvas thread frees the marked contexts on its next pass.
    kvtest::WaitUntil([&] { return kvtest::LogCount("Deleting canvas", logStart) >= 2; });
    EXPECT_EQ(kvtest::LogCount("Deleting canvas", logStart), 2);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SourcePreviewFixture, AVideoFileShowsItsPicture) {
    const std::string path = kvtest::MediaFilePath(kvtest::MediaFile::kRedPicture);
    ASSERT_FALSE(path.empty());
    const SourcePreviewDesc file{kFilePreview, path, "", kSourceMediaFile};
    Start(file);
    // The colour of the file (R 0xC0, G and B 0x20) in the window, give or take the encoding.
    const auto red = [] {
        const uint32_t centre = FileSink()->centre.load();
        const int b = centre & 0xFF, g = (centre >> 8) & 0xFF, r = (centre >> 16) & 0xFF;
        return std::abs(r - 0xC0) < 16 && std::abs(g - 0x20) < 16 && std::abs(b - 0x20) < 16;
    };
    EXPECT_TRUE(kvtest::WaitUntil(red));
    // Asked again, the source already there serves it.
    Start(file);
    Stop(file);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace

namespace {

TEST_F(SourcePreviewFixture, AnImageFileShowsItsPicture) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kv_preview_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(480, 640, CV_8UC3, cv::Scalar(0x20, 0x80, 0xE0))));
    const SourcePreviewDesc file{kFilePreview, path, "", kSourceImages};
    Start(file);
    EXPECT_TRUE(kvtest::WaitUntil([] { return FileSink()->centre.load() == 0xE08020u; }));
    Start(file);  // the source already there serves it
    Stop(file);
    std::filesystem::remove(path);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SourcePreviewFixture, ATextShowsItself) {
    const SourcePreviewDesc text{kTextPreview, "Preview \u2588\u2588\u2588", "", kSourceText};
    Start(text);
    // White text (the default look) on the black canvas.
    EXPECT_TRUE(kvtest::WaitUntil([] { return TextSink()->brightest.load() >= 3 * 250; }));
    Stop(text);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
