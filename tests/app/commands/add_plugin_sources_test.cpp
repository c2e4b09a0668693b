// Adding plug-in sources with plug-in modules built from the public header
// (tests/video/sources/plugins): an image plug-in's own source, a web plug-in's page (rendered by
// the link's stand-in renderer), and the records that match no plug-in or the wrong kind.
#include <strings.h>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "stand_in_kinds.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/sources/external_video_source.h"

using namespace kestrava;

namespace {

constexpr char kImagePlugin[] = "Test plugin";  // image.so: 64 x 48 pictures
constexpr char kWebPlugin[] = "Web";            // web.so: https://example.org/page
constexpr char kPluginId[] = "test-plugin-id";  // both

struct PluginSourcesFixture : kvtest::StandInKinds, kvtest::AppFixture {
    PluginSourcesFixture() {
        for (const char* name : {"image", "web"})
            EXPECT_TRUE(app->Plugins().loadPlugin(std::string(KV_TEST_PLUGIN_DIR) + "/" + name + ".so")) << name;
        logStart = kvtest::LogText().size();
    }
    ~PluginSourcesFixture() override {
        ActiveContext().getSources()->clear();
        app->Plugins().unloadAll();
    }

    int32_t SourceCount() { return ActiveContext().getSources()->size(); }
    vcapture::ICaptureSource* Source(int32_t index) { return ActiveContext().getSources()->at(index); }
    SourceDesc Record(int32_t kind, const std::string& name, const std::vector<std::string>& externalId) {
        SourceDesc record;
        record.kind = kind;
        record.name = name;
        record.properties["external_id"] = externalId;
        return record;
    }
    static std::string ExternalId(vcapture::ICaptureSource& source) {
        for (capture::IParam* param : capture::CollectionRange(*source.getParams())) {
            if (strcasecmp(param->getName(), "external_id") != 0) continue;
            EXPECT_EQ(param->getType(), capture::IParam::kString);
            std::string text;
            param->getString(text);
            return text;
        }
        return "(none)";
    }
    plugin::IPluginInstance* Plugin(const std::string& name) {
        for (int32_t i = 0; i < app->Plugins().getPluginCount(); ++i)
            if (app->Plugins().getPlugin(i)->getPluginName() == name) return app->Plugins().getPlugin(i);
        return nullptr;
    }

    size_t logStart = 0;
};

TEST_F(PluginSourcesFixture, AnImagePluginGetsItsOwnSourceFittedToItsSize) {
    SourceDesc record = Record(kSourceImagePlugin, kImagePlugin, {kPluginId});
    EXPECT_EQ(Action(ACTION_ADD_PLUGIN_SOURCE, &record), 0);
    ASSERT_EQ(SourceCount(), 1);
    vcapture::ICaptureSource* source = Source(0);
    EXPECT_EQ(source->getType(), vcapture::kKindExternal);
    EXPECT_EQ(record.kind, kSourceImagePlugin);
    EXPECT_EQ(record.id, source->getId());
    EXPECT_EQ(Plugin(kImagePlugin)->getSourceId(), record.id) << "the plug-in pushes its pictures under this id";
    EXPECT_STREQ(source->getName(), kImagePlugin);
    EXPECT_EQ(source->getSize()->width, 64);
    EXPECT_EQ(source->getSize()->height, 48);
    // 64 x 48 fitted into the 1280 x 720 canvas.
    EXPECT_EQ(source->getLayer()->getSize(), (vcapture::LayerSize{960, 720}));
    EXPECT_TRUE(source->getLayer()->getPosition() == (vcapture::LayerPoint{160, 0}));
    EXPECT_TRUE(source->isRunning());
    EXPECT_EQ(ExternalId(*source), kPluginId);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Project().changed);
}

TEST_F(PluginSourcesFixture, AnImagePluginRecordWithALayerKeepsIt) {
    SourceDesc record = Record(kSourceImagePlugin, kImagePlugin, {kPluginId});
    record.id = "plugin-layer";
    record.x = 30;
    record.y = 40;
    record.width = 200;
    record.height = 150;
    Action(ACTION_ADD_PLUGIN_SOURCE, &record);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_STREQ(Source(0)->getId(), "plugin-layer");
    EXPECT_EQ(Source(0)->getLayer()->getSize(), (vcapture::LayerSize{200, 150}));
    EXPECT_TRUE(Source(0)->getLayer()->getPosition() == (vcapture::LayerPoint{30, 40}));
}

TEST_F(PluginSourcesFixture, AWebPluginAddsItsPageAndLeavesTheRecordAsItWas) {
    SourceDesc record = Record(kSourceWebPlugin, kWebPlugin, {kPluginId});
    Action(ACTION_ADD_PLUGIN_SOURCE, &record);
    ASSERT_EQ(SourceCount(), 1);
    vcapture::ICaptureSource* page = Source(0);
    EXPECT_EQ(page->getType(), vcapture::kKindWebPage);
    EXPECT_STREQ(page->getPath(), "https://example.org/page");
    EXPECT_STREQ(page->getName(), kWebPlugin);
    EXPECT_TRUE(page->isRunning());
    EXPECT_EQ(ExternalId(*page), kPluginId);
    EXPECT_TRUE(record.id.empty());
    EXPECT_TRUE(record.path.empty());
    EXPECT_EQ(app->PendingRecentSources().size(), 1u);
}

TEST_F(PluginSourcesFixture, ARecordThatMatchesNoPluginOfItsKindAddsNothing) {
    struct Case {
        const char* name;
        SourceDesc record;
        const char* line;  // null: nothing is logged
    } const cases[] = {
        {"another external id", Record(kSourceImagePlugin, kImagePlugin, {"other-id"}), nullptr},
        {"no external id", Record(kSourceImagePlugin, kImagePlugin, {}), nullptr},
        {"a name differing in case", Record(kSourceImagePlugin, "test plugin", {kPluginId}), nullptr},
        {"an unknown name", Record(kSourceImagePlugin, "Gone", {kPluginId}), nullptr},
        {"a kind of no plug-in", Record(kSourceImages, kImagePlugin, {kPluginId}), nullptr},
        {"an image record naming a web plug-in", Record(kSourceImagePlugin, kWebPlugin, {kPluginId}),
         "Couldn't add source: image source plugin module not loaded"},
        {"a web record naming an image plug-in", Record(kSourceWebPlugin, kImagePlugin, {kPluginId}),
         "Couldn't add source: web source plugin module not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = kvtest::LogText().size();
        SourceDesc record = c.record;
        Action(ACTION_ADD_PLUGIN_SOURCE, &record);
        EXPECT_EQ(SourceCount(), 0);
        EXPECT_TRUE(record.id.empty());
        EXPECT_EQ(kvtest::LogCount("Couldn't add source", from), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_EQ(kvtest::LogCount(c.line, from), 1);
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
