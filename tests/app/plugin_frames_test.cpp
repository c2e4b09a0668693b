/*
 * Follows a picture from an image plug-in to the layer of the source it names, by calling the
 * callback directly and finally through a loaded plug-in. Arrival is read from the layer's native
 * size, which stays zero until the first picture. Two scenes exist, one of them inactive, to show
 * that only sources in the scene shown are served. The callback returns 1 for accepted and for
 * ignored pictures alike, so the tests look at the layer as well as the result.
 */
#include "app/plugin_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_test_home.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/external_video_source.h"
#include "video/sources/source_kinds.h"

using kestrava::ImagePluginCallback;

namespace {

class QuietView : public kestrava::IAppView {
public:
    bool StartUiThread() override { return true; }
    void StopUiThread() override {}
    void SetActionHandler(kestrava::ViewHandler, void*) override {}
    void SetCommandHandler(kestrava::ViewHandler, void*) override {}
    void NotifyProjectChanged() override {}
};

// The application object, and a scene shown with one plug-in source in it and another scene
// with one of its own.
struct PluginFrames : ::testing::Test {
    // Members are destroyed in reverse order, so the application goes before the view it was given
    // and before its home.
    AppTestHome home;
    QuietView view;
    kestrava::CKestrava app{view};
    vcapture::CVideoContext* shown = nullptr;
    vcapture::CVideoContext* hidden = nullptr;
    vcapture::ICaptureSource* source = nullptr;
    vcapture::ICaptureSource* other = nullptr;
    size_t logStart = 0;

    void SetUp() override {
        // Has to come before createSource, which needs the source kinds to be registered.
        vcapture::RegisterSourceKinds();
        shown = new vcapture::CVideoContext();
        hidden = new vcapture::CVideoContext();
        hidden->setActive(false, false);
        source = shown->createSource(vcapture::kKindExternal);
        source->setId("shown-source");
        other = hidden->createSource(vcapture::kKindExternal);
        other->setId("hidden-source");
        // The log keeps growing from test to test. Its length is taken at the end of the set-up,
        // so log() returns only what the test itself caused.
        logStart = kvtest::LogText().size();
    }
    void TearDown() override {
        shown->deleteContext();
        hidden->deleteContext();
    }
    static int32_t width(vcapture::ICaptureSource* s) { return s->getLayer()->getNativeSize().width; }
    std::string log() const { return kvtest::LogText().substr(logStart); }
};

TEST_F(PluginFrames, PicturesOfBothFormatsReachTheSourceInTheSceneShown) {
    // Includes the smallest picture and the longest permitted side, 16384, in both directions.
    struct Case {
        int32_t format;
        uint64_t width, height;
    } const cases[] = {{0, 3, 2}, {1, 5, 4}, {1, 1, 1}, {0, 16384, 1}, {1, 1, 16384}};
    for (const Case& c : cases) {
        // A source of its own: the first picture sets the layer's native size.
        vcapture::ICaptureSource* fresh = shown->createSource(vcapture::kKindExternal);
        // The callback takes a UTF-16 id while setId takes a narrow one, so the same name is built
        // twice. The letter comes from the position in the table, "case a" for the first, which
        // works only because c is a reference into it.
        const std::u16string id = u"case " + std::u16string(1, char16_t(u'a' + (&c - cases)));
        fresh->setId(("case " + std::string(1, char('a' + (&c - cases)))).c_str());
        std::vector<uint8_t> pixels(c.width * c.height * 4, 0x80);
        EXPECT_EQ(ImagePluginCallback(id.c_str(), c.format, pixels.data(), c.width, c.height, &app), 1);
        EXPECT_EQ(fresh->getLayer()->getNativeSize(), (vcapture::LayerSize{int32_t(c.width), int32_t(c.height)}))
            << c.format << " " << c.width << "x" << c.height;
    }
    // The pictures named other sources of the same scene, so this one must still be empty.
    EXPECT_EQ(width(source), 0);
}

TEST_F(PluginFrames, CallsThatCarryNoPictureForTheSceneShownChangeNothing) {
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x80);
    struct Case {
        const char* what;
        const char16_t* id;
        int32_t format;
        const void* pixels;
        uint64_t width, height;
        void* user;
    } const cases[] = {
        {"null id", nullptr, 1, pixels.data(), 8, 8, &app},
        {"null pixels", u"shown-source", 1, nullptr, 8, 8, &app},
        {"zero width", u"shown-source", 1, pixels.data(), 0, 8, &app},
        {"zero height", u"shown-source", 1, pixels.data(), 8, 0, &app},
        {"format 2", u"shown-source", 2, pixels.data(), 8, 8, &app},
        {"format -1", u"shown-source", -1, pixels.data(), 8, 8, &app},
        {"another scene's source", u"hidden-source", 1, pixels.data(), 8, 8, &app},
        {"unknown id", u"nobody", 1, pixels.data(), 8, 8, &app},
        {"no application", u"shown-source", 1, pixels.data(), 8, 8, nullptr},
    };
    // Ignored calls still return 1 and leave no log line. Both sources are checked, so a picture
    // that landed in the wrong scene would be noticed.
    for (const Case& c : cases) {
        EXPECT_EQ(ImagePluginCallback(c.id, c.format, c.pixels, c.width, c.height, c.user), 1) << c.what;
        EXPECT_EQ(width(source), 0) << c.what;
        EXPECT_EQ(width(other), 0) << c.what;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(PluginFrames, SidesOverTheLimitAreRefusedWithALogLine) {
    // Sixteen bytes are far too few for these sizes, so the limit must be checked before a pixel
    // is read.
    const std::vector<uint8_t> pixels(16, 0);
    struct Case {
        uint64_t width, height;
    } const cases[] = {{16385, 1}, {1, 16385}, {uint64_t(1) << 32, 1}, {UINT64_MAX, UINT64_MAX}};
    for (const Case& c : cases) {
        // Taken anew for each case, so every refusal has to write a line of its own.
        const size_t before = kvtest::LogText().size();
        EXPECT_EQ(ImagePluginCallback(u"shown-source", 1, pixels.data(), c.width, c.height, &app), 0);
        EXPECT_EQ(width(source), 0);
        const std::string line = kvtest::LogText().substr(before);
        EXPECT_NE(line.find("Plugin callback: width or height out of allowed range in ImagePluginCallback()\r\n"),
                  std::string::npos)
            << line;
    }
}

TEST_F(PluginFrames, PicturesAreIgnoredOnceTheProgramQuits) {
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x80);
    app.Quit();
    ASSERT_TRUE(app.IsQuitting());
    EXPECT_EQ(ImagePluginCallback(u"shown-source", 1, pixels.data(), 8, 8, &app), 1);
    EXPECT_EQ(width(source), 0);
}

TEST_F(PluginFrames, AnImagePluginPushesFromItsOwnThreadIntoItsSource) {
    const std::filesystem::path folder = home.Root() / "plugins";
    std::filesystem::create_directories(folder);
    // The folder holds just this one library, which is why exactly one plug-in is expected to
    // load.
    std::filesystem::copy_file(std::filesystem::path(KV_TEST_PLUGIN_DIR) / "image.so", folder / "image.so");
    kestrava::plugin::CPluginManager manager({folder});
    ASSERT_EQ(manager.loadPlugins(), 1);
    auto* plugin = dynamic_cast<kestrava::plugin::CImagePlugin*>(manager.getPlugin(0));
    ASSERT_NE(plugin, nullptr);
    plugin->init();
    // The source id and the callback are set before the source is opened, because the plug-in's
    // thread may push a picture as soon as it is.
    plugin->setSourceId(source->getId());
    plugin->setDataCallback(&ImagePluginCallback, &app);
    plugin->openSource(source->getId());
    // The picture arrives from another thread, so the test polls for its size of 64 by 48 instead
    // of checking once.
    EXPECT_TRUE(kvtest::WaitUntil(
        [&] { return source->getLayer()->getNativeSize() == vcapture::LayerSize{64, 48}; }));
    // Closed before unloading, so that the plug-in's thread is not left running code from a
    // library that is being removed.
    plugin->closeSource(source->getId());
    manager.unloadAll();
}

}  // namespace
