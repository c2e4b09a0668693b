// Adding web pages and IP cameras with the real sources: pages rendered by the link's stand-in
// renderer (tests/tools/fake_brovix), cameras opened through the stand-in module
// (tests/video/sources/fake_trelcam). Naming, refused addresses, the whole-canvas layer, the
// scene's mixer and the pending recent-source list.
#include <ctime>

#include "app_fixture.h"
#include "stand_in_kinds.h"
#include "audio/audio_context.h"
#include "base/protocol/codes.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/web_browser_source.h"

using namespace kestrava;

namespace {

struct AddressSourcesFixture : kvtest::StandInKinds, kvtest::AppFixture {
    AddressSourcesFixture() {
        logStart = kvtest::LogText().size();
        Canvas().setSize({1920, 1080});
    }
    vcapture::ICaptureSource* Source(int32_t index) { return ActiveContext().getSources()->at(index); }
    int32_t SourceCount() { return ActiveContext().getSources()->size(); }
    // Adds through the action; the source made, or null.
    vcapture::ICaptureSource* Add(uint32_t action, const std::string& url, const std::string& name = "") {
        ActiveContext().getSources()->clear();
        SourceDesc record;
        record.kind = action == ACTION_ADD_URL ? kSourceWebPage : kSourceIpCamera;
        record.path = url;
        record.name = name;
        Action(action, &record);
        return SourceCount() == 1 ? Source(0) : nullptr;
    }
    vcapture::ICaptureSource* ById(const std::string& id) {
        for (vcapture::ICaptureSource* source : capture::CollectionRange(*ActiveContext().getSources()))
            if (id == source->getId()) return source;
        return nullptr;
    }
    std::vector<PendingRecentSource> Pending() { return app->PendingRecentSources(); }

    size_t logStart = 0;
};

TEST_F(AddressSourcesFixture, APageIsNamedByItsHostPortOrFile) {
    struct Case {
        std::string url, name, shown;
    } const cases[] = {
        {"https://example.org/live", "", "example.org"},
        {"http://example.org/", "", "example.org"},
        {"https://example.org:443/x", "", "example.org"},
        {"http://127.0.0.1:8080/page?a=1", "", "127.0.0.1:8080"},
        {"custom://studio.local/overlay", "", "studio.local"},
        {"ftp://files.example.org/a.html", "", "files.example.org:21"},
        {"file:///home/me/overlay.html", "", "overlay.html"},
        {"FILE:///home/me/Pages%20Here/chat.htm", "", "chat.htm"},
        {"file:///C:\\pages\\alerts.html", "", "alerts.html"},
        {"file:///home/me/", "", "[no name]"},
        {"https://example.org:8443/", "Donations", "Donations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        vcapture::ICaptureSource* page = Add(ACTION_ADD_URL, c.url, c.name);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getType(), vcapture::kKindWebPage);
        EXPECT_EQ(page->getName(), c.shown);
        EXPECT_EQ(page->getPath(), c.url);
    }
    EXPECT_EQ(kvtest::LogCount("Couldn't add source: unrecognized URL", logStart), 0);
}

TEST_F(AddressSourcesFixture, AnAddressWithoutHostThatIsNoFileIsRefused) {
    for (const std::string url : {"", "example.org", "http://", "mailto:me@example.org", "file://",
                                  "no scheme://host"}) {
        SCOPED_TRACE(url);
        const size_t from = kvtest::LogText().size();
        EXPECT_EQ(Add(ACTION_ADD_URL, url), nullptr);
        EXPECT_EQ(kvtest::LogCount("Couldn't add source: unrecognized URL", from), 1);
    }
    EXPECT_TRUE(Pending().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AddressSourcesFixture, ACameraKeepsEveryPortButAnUnknownOne) {
    struct Case {
        std::string url, name, shown;
    } const cases[] = {
        {"rtsp://cam.local:554/stream", "", "cam.local:554"},
        {"rtsp://cam.local/stream", "", "cam.local"},
        {"http://192.168.1.20/video.mjpg", "", "192.168.1.20:80"},
        {"rtsp://admin:secret@cam.local:8554/s", "", "cam.local:8554"},
        {"not an address", "", "[no name]"},
        {"rtsp://cam.local/stream", "Door", "Door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        vcapture::ICaptureSource* camera = Add(ACTION_ADD_IPCAM, c.url, c.name);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->getType(), vcapture::kKindIpCamera);
        EXPECT_EQ(camera->getName(), c.shown);
        EXPECT_EQ(camera->getPath(), c.url);
    }
}

TEST_F(AddressSourcesFixture, AnAddedPageOrCameraFillsTheCanvasStartsAndWaitsForItsPicture) {
    const int64_t before = std::time(nullptr);
    struct Case {
        uint32_t action;
        const char* url;
        int32_t delay;
    } const cases[] = {{ACTION_ADD_URL, "https://example.org/", 5}, {ACTION_ADD_IPCAM, "rtsp://cam.local/s", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        SourceDesc record;
        record.path = c.url;
        Action(c.action, &record);
        vcapture::ICaptureSource* source = ById(record.id);
        ASSERT_NE(source, nullptr);
        vcapture::CMMFLayer* layer = source->getLayer();
        EXPECT_EQ(layer->getSize(), (vcapture::LayerSize{1920, 1080}));
        EXPECT_TRUE(layer->getPosition() == (vcapture::LayerPoint{0, 0}));
        EXPECT_TRUE(source->isRunning());
        const std::vector<PendingRecentSource> pending = Pending();
        ASSERT_FALSE(pending.empty());
        EXPECT_EQ(pending.back().source, source);
        EXPECT_EQ(pending.back().delaySeconds, c.delay);
        EXPECT_EQ(pending.back().firstPicture, 0);
        EXPECT_GE(pending.back().added, before);
        EXPECT_LE(pending.back().added, std::time(nullptr));
    }
    EXPECT_EQ(Pending().size(), 2u);
    // Their sound goes to the scene's mixer.
    acapture::IAudioMixer* mixer = app->GetActiveAudioContext()->getMixer();
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*ActiveContext().getSources())) {
        if (auto* page = dynamic_cast<vcapture::IWebBrowserSource*>(source)) {
            EXPECT_EQ(page->getMixer(), mixer);
        }
        if (auto* camera = dynamic_cast<vcapture::IIpCameraSource*>(source)) {
            EXPECT_EQ(camera->getMixer(), mixer);
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Project().changed);
}

// The recent-source pass must never reach a source its scene destroyed.
TEST_F(AddressSourcesFixture, PendingSourcesLeaveWithTheirScenes) {
    Project().AddScene(nullptr);
    SourceDesc page;
    page.path = "https://example.org/";
    Action(ACTION_ADD_URL, &page);
    kestrava::CScene* second = Project().GetScene(1);
    vcapture::ICaptureContext* context = CaptureContextOf(second->videoContext);
    SourceDesc camera;
    camera.path = "rtsp://cam.local/s";
    kvtest::OnDispatchThread([&] { return app->AddIpCam(camera, context, second->audioContext) ? 1 : 0; });
    ASSERT_EQ(Pending().size(), 2u);
    ASSERT_EQ(context->getSources()->size(), 1);
    EXPECT_EQ(dynamic_cast<vcapture::IIpCameraSource*>(context->getSources()->at(0))->getMixer(),
              second->audioContext->getMixer())
        << "a camera added into another scene sounds in that scene";

    Project().Reset();
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(Project().scenes.size(), 1u);
}

}  // namespace
