// The workspace at start and the scene source lists, with real monitor sources on a private Xvfb
// and webcams on scripted devices: the last project's sources rebuilt from the pending lists, the
// first run's default scene, every scene's memory renderer, and what commands 13 and 80 list.
#include <linux/videodev2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "audio/audio_track.h"
#include "audio/audio_context.h"
#include "base/protocol/codes.h"
#include "base/registry.h"
#include "base/scene_sources_query.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "project/xml_file.h"
#include "project/xml_node.h"
#include "tests/platform/camera/camera_test_support.h"
#include "tests/project/element_trees.h"
#include "tests/project/test_support.h"
#include "tests/tools/private_x_server.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_threads.h"
#include "stand_in_kinds.h"
#include "video/sources/text_source.h"

using namespace kestrava;

namespace {

// Made before the application object and gone after it: its sources use both.
struct Services {
    kvtest::PrivateXServer server{1280, 720};
    kvtest::CameraRig cameras;
};

struct WorkspaceFixture : Services, kvtest::StandInKinds, kvtest::AppFixture {
    // Taken once the bases are constructed, so the text already logged by earlier tests and by
    // building the application does not count in the log checks.
    WorkspaceFixture() { logStart = kvtest::LogText().size(); }

    // The scene is an index into the project's scene list, not an id, and must exist: the result
    // is dereferenced without a check. Source(), SourceCount() and MemoryRenderers() build on it.
    vcapture::ICaptureContext& ContextOf(int32_t scene) {
        return *CaptureContextOf(Project().GetScene(scene)->videoContext);
    }
    // The index is the source's place in the context's list. The tests assert SourceCount() first,
    // so that a source that did not come back ends the test instead of being read.
    vcapture::ICaptureSource* Source(int32_t scene, int32_t index) { return ContextOf(scene).getSources()->at(index); }
    int32_t SourceCount(int32_t scene) { return ContextOf(scene).getSources()->size(); }
    // Counts by dynamic_cast, so renderers of other types in the same collection do not matter.
    // The tests want exactly 1: 0 means the scene would not be recorded, 2 means a second set-up
    // added another renderer beside the first.
    int MemoryRenderers(int32_t scene) {
        int count = 0;
        for (vcapture::IVideoRenderer* renderer : capture::CollectionRange(*ContextOf(scene).getRenderers()))
            if (dynamic_cast<vcapture::IMemoryRenderer*>(renderer)) ++count;
        return count;
    }
    // Asks the display over a fresh connection on each call. It gives 0 if no monitor is listed,
    // so a missing one shows up as a failed comparison and not as a read past the end.
    uint64_t FirstMonitor() {
        platform::x11::Connection x;
        const auto monitors = platform::x11::ListMonitors(x);
        return monitors.empty() ? 0 : monitors[0].id;
    }
    // Descriptions made here share the first monitor's handle, so several sources may capture the
    // same screen. Tests that add a monitor the user's way pass zeros for the geometry and an
    // empty id, and read the real values back from the source and its layer.
    SourceDesc Monitor(const std::string& id, int32_t x, int32_t y, int32_t width, int32_t height) {
        SourceDesc record;
        record.kind = kSourceMonitor;
        record.id = id;
        record.name = "Screen " + id;
        record.handle = FirstMonitor();
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
        return record;
    }
    // The camera has a single mode, 640x480 YUYV. Call this before the restore or set-up that is
    // to find the device.
    void AddCamera(const std::string& path, const std::string& card) {
        cameras.Add(path, card, {kvtest::Mode(V4L2_PIX_FMT_YUYV, 640, 480)});
    }

    // Offset into the process's log text, used as the start for LogCount() and substr().
    size_t logStart = 0;
};

// Six descriptions go in and four sources come out: the monitor, the webcam and the two twins. The
// skipped window and image leave no gap, so the webcam is at index 1 and the twins are at 2 and 3.
TEST_F(WorkspaceFixture, RestoreRebuildsMonitorsAndWebcamsAndPassesOverTheRest) {
    ASSERT_TRUE(server.Ok());
    AddCamera("/dev/video0", "First");
    Project().AddScene(nullptr);  // a second scene without a pending list

    SourceDesc hidden = Monitor("m-1", 10, 20, 300, 200);
    hidden.visible = false;
    hidden.corners = {1, 2, 3, 4};  // top-left, top-right, bottom-right, bottom-left
    SourceDesc window;
    window.kind = kSourceWindow;
    window.id = "w-1";
    SourceDesc image;
    image.kind = kSourceImages;
    image.id = "i-1";
    image.path = "/nonexistent.png";
    SourceDesc webcam;
    webcam.kind = kSourceWebcam;
    // Neither this id nor the name below fits an attached device, as the only camera is "First"
    // with id "0". This forces the restore to fall back to another webcam.
    webcam.id = "7";
    webcam.name = "Gone";
    webcam.captureWidth = 640;
    webcam.captureHeight = 480;
    // Two sources share an id: both take the geometry of the last description naming it.
    SourceDesc twin = Monitor("twin", 0, 0, 100, 100);
    SourceDesc twinAgain = Monitor("twin", 40, 50, 160, 90);
    // The pending lists are keyed by scene index. The second scene has no entry on purpose, to
    // show that its memory renderer does not depend on one.
    Project().pendingSources[0] = {hidden, window, image, webcam, twin, twinAgain};

    app->RestoreSceneSources();

    ASSERT_EQ(SourceCount(0), 4);  // the window capture and the missing image are not restored
    vcapture::ICaptureSource* monitor = Source(0, 0);
    EXPECT_STREQ(monitor->getId(), "m-1");
    EXPECT_EQ(monitor->getType(), vcapture::kKindScreen);
    vcapture::CMMFLayer* layer = monitor->getLayer();
    EXPECT_FALSE(layer->isVisible());
    // A description orders the corners top-left, top-right, bottom-right, bottom-left, while a
    // layer has bottom-left before bottom-right. The last two therefore change places: {1, 2, 3,
    // 4} in the description is {1, 2, 4, 3} on the layer.
    EXPECT_EQ(layer->getCornerRadii(), (vcapture::LayerCorners{1, 2, 4, 3}));
    EXPECT_EQ(layer->getPosition().x, 10);
    EXPECT_EQ(layer->getPosition().y, 20);
    EXPECT_EQ(layer->getSize(), (vcapture::LayerSize{300, 200}));

    // The vanished webcam: the first attached one at 1280x720, not started until activation.
    vcapture::ICaptureSource* camera = Source(0, 1);
    EXPECT_EQ(camera->getType(), vcapture::kKindWebcam);
    EXPECT_STREQ(camera->getId(), "0");
    EXPECT_STREQ(camera->getName(), "First");
    EXPECT_FALSE(camera->isRunning());
    // The project's own list stays as it was.
    EXPECT_EQ(Project().pendingSources[0][3].name, "Gone");

    for (int32_t index : {2, 3}) {
        vcapture::CMMFLayer* twinLayer = Source(0, index)->getLayer();
        // The first twin was described at x 0 with size 100x100. Finding 40 and 160x90 on both
        // shows that geometry is looked up by id and the later description wins.
        EXPECT_EQ(twinLayer->getPosition().x, 40) << index;
        EXPECT_EQ(twinLayer->getSize(), (vcapture::LayerSize{160, 90})) << index;
    }
    EXPECT_EQ(MemoryRenderers(0), 1);
    EXPECT_EQ(MemoryRenderers(1), 1) << "a scene without a pending list is still recorded";
    EXPECT_EQ(SourceCount(1), 0);
    // Descriptions that cannot come back are passed over silently, with no box for the window, the
    // missing image or the replaced webcam.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Nothing is stored under kRegLastProject here, so the set-up takes the first-run branch and picks
// the webcam itself, with no description to go by.
TEST_F(WorkspaceFixture, FirstRunMakesTheDefaultSceneWithTheFirstWebcam) {
    AddCamera("/dev/video0", "Cam");
    app->SetupWorkspace();
    ASSERT_EQ(Project().scenes.size(), 1u);
    ASSERT_EQ(SourceCount(0), 1);
    EXPECT_STREQ(Source(0, 0)->getName(), "Cam");
    EXPECT_EQ(MemoryRenderers(0), 1);
    // Active, so that its mixer runs: recordings follow the sound's clock.
    EXPECT_TRUE(Project().GetScene(0)->audioContext->isActive());
    const std::string log = kvtest::LogText().substr(logStart);
    size_t at = 0;
    for (const char* line : {"Setting up workspace", "First time run. Creating default scene.",
                             "Creating memory renderer for kestrava driver.", "Finished setting up work space."}) {
        // Each search starts where the previous line was found, so this checks the order of the
        // lines as well as their presence. The ASSERT below ends the test before a failed search
        // could be used as the next start.
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
}

// Runs the set-up twice on one application object: first with a good file, then with the same path
// holding broken XML. The stored path stays valid, so only the content decides which branch is
// taken.
TEST_F(WorkspaceFixture, TheLastProjectIsReopenedAndABrokenOneGivesABoxAndAFirstRun) {
    const std::string saved = (home.Root() / "saved.xml").string();
    ASSERT_TRUE(Project().Save(false, saved));
    WriteRegistryString(kRegLastProject, saved);
    app->SetupWorkspace();
    const std::string log = kvtest::LogText().substr(logStart);
    EXPECT_NE(log.find("Loading last project: \"" + saved + "\""), std::string::npos);
    EXPECT_NE(log.find("Updating scenes"), std::string::npos);
    EXPECT_NE(log.find("Activating scene 0"), std::string::npos);
    EXPECT_EQ(log.find("First time run."), std::string::npos);
    EXPECT_EQ(MemoryRenderers(0), 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The version is the accepted 1.4, so it is the cut-off tag and not the version check that
    // makes the load fail.
    std::ofstream(saved, std::ios::trunc) << "<project name=\"x\" ver=\"1.4\"><unclosed";
    const size_t second = kvtest::LogText().size();
    app->SetupWorkspace();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Kestrava");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The rest of the text, the parser's reason, is left open.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR: Failed to load project", 0), 0u) << boxes.Boxes()[0].text;
    EXPECT_EQ(kvtest::LogCount("First time run. Creating default scene.", second), 1);
    // The default scene replaces the scenes from the first set-up. If it were added to them, there
    // would be two here.
    EXPECT_EQ(Project().scenes.size(), 1u);
    EXPECT_EQ(MemoryRenderers(0), 1);
}

TEST_F(WorkspaceFixture, ALastProjectOfAnotherVersionIsNamedInABoxAndLeftAlone) {
    const std::string newer = (home.Root() / "newer.xml").string();
    std::ofstream(newer) << "<project name=\"Future\" ver=\"2.0\"></project>";
    // Read before the set-up, so that the comparison at the end shows whether anything wrote to
    // the file.
    const std::string before = kvtest::ReadFile(newer);
    WriteRegistryString(kRegLastProject, newer);
    app->SetupWorkspace();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("ERROR: Failed to load project file.\r\n\r\nThe project file \"" + newer +
                                          "\" has version \"2.0\"", 0), 0u)
        << boxes.Boxes()[0].text;
    // The refused file does not become the project's path. A save without an explicit path then
    // has no target and must fail, which is what protects the newer file from being overwritten.
    EXPECT_EQ(Project().GetPath(), "");
    EXPECT_FALSE(Project().Save(true, std::nullopt));
    EXPECT_EQ(kvtest::ReadFile(newer), before);
}

TEST_F(WorkspaceFixture, SceneListsCountZOrderDownAndNameTheirScene) {
    ASSERT_TRUE(server.Ok());
    // The id is empty and the geometry zero, as for a monitor the user has just picked. The
    // listing is later compared with what the source and its layer really hold.
    SourceDesc first = Monitor("", 0, 0, 0, 0);
    first.name = "Left";
    Action(ACTION_ADD_MONITOR, &first);
    Source(0, 0)->getLayer()->setCornerRadii({1, 2, 3, 4});  // top-left, top-right, bottom-left, bottom-right
    Source(0, 0)->getLayer()->setVisible(false);
    for (int i = 0; i < 2; ++i) {
        SourceDesc more = Monitor("", 0, 0, 0, 0);
        Action(ACTION_ADD_MONITOR, &more);
    }

    // Cleared after the adds so that the last check shows that listing leaves the project
    // unchanged. The AddScene() further down must not set the flag either.
    Project().changed = false;
    // The list goes in with one stale entry. Three entries coming out show that the command
    // replaces the content; appending would give four.
    std::vector<SourceDesc> list{SourceDesc{}};
    EXPECT_EQ(Command(CMD_LIST_SCENE_SOURCES, &list), 1);
    ASSERT_EQ(list.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        // The first source in the list has the highest number: for three sources at indexes 0, 1
        // and 2 the values are 2, 1 and 0.
        EXPECT_EQ(list[i].zOrder, 2 - i);
        EXPECT_EQ(list[i].kind, kSourceMonitor);
        EXPECT_EQ(list[i].id, Source(0, i)->getId());
        EXPECT_EQ(list[i].sourceNumber, Source(0, i)->getIndex());
        EXPECT_EQ(list[i].handle, FirstMonitor()) << "the user interface offers only monitors not yet captured";
    }
    EXPECT_EQ(list[0].name, "Left");
    EXPECT_FALSE(list[0].visible);
    // The same exchange of the last two corners as in the restore, in the other direction: the
    // layer's {1, 2, 3, 4} is reported as {1, 2, 4, 3}.
    EXPECT_EQ(list[0].corners, (CornerRadii{1, 2, 4, 3}));
    const vcapture::CMMFLayer* layer = Source(0, 1)->getLayer();
    EXPECT_EQ(list[1].width, layer->getSize().width);
    EXPECT_EQ(list[1].y, layer->getPosition().y);
    // The native size comes from the source and the width above from its layer, so scaling a layer
    // does not change what is reported as native.
    EXPECT_EQ(list[1].nativeWidth, Source(0, 1)->getSize()->width);

    SceneSourcesQuery query{Project().GetScene(0)->id, {}};
    EXPECT_EQ(Command(CMD_LIST_SOURCES_OF_SCENE, &query), 1);
    EXPECT_EQ(query.sources.size(), 3u);
    Project().AddScene(nullptr);
    query.sceneId = Project().GetScene(1)->id;
    Command(CMD_LIST_SOURCES_OF_SCENE, &query);
    EXPECT_TRUE(query.sources.empty());
    // Two stale entries are put in first. The empty result then shows that an unknown scene id
    // clears the list and does not leave the previous answer standing.
    query.sources.resize(2);
    query.sceneId = "no such scene";
    Command(CMD_LIST_SOURCES_OF_SCENE, &query);
    EXPECT_TRUE(query.sources.empty());
    EXPECT_FALSE(Project().changed);
}

}  // namespace

// A save used to write no scenes, so a restart came back to an empty scene. Now the monitor and
// the webcam of a saved project come back from the real file with their layers.
TEST_F(WorkspaceFixture, ASavedProjectBringsBackItsMonitorAndWebcamWithTheirLayers) {
    ASSERT_TRUE(server.Ok());
    AddCamera("/dev/video0", "First");
    SourceDesc screen = Monitor("m-1", 10, 20, 300, 200);
    screen.visible = false;
    screen.corners = {1, 2, 3, 4};  // top-left, top-right, bottom-right, bottom-left
    SourceDesc webcam;
    webcam.kind = kSourceWebcam;
    // Here the id and the name fit the attached camera, so the webcam is found again and no
    // fallback is involved.
    webcam.id = "0";
    webcam.name = "First";
    webcam.x = 5;
    webcam.y = 6;
    webcam.width = 320;
    webcam.height = 240;
    webcam.corners = {7, 8, 9, 10};
    // The pending list is used as a way to fill the scene with sources of known id and geometry.
    // The saved file is then made from live sources and not from these descriptions.
    Project().pendingSources[0] = {screen, webcam};
    app->RestoreSceneSources();
    ASSERT_EQ(SourceCount(0), 2);
    const std::string saved = (home.Root() / "restored.xml").string();
    ASSERT_TRUE(Project().Save(false, saved));
    std::stringstream text;
    text << std::ifstream(saved).rdbuf();
    // The monitor is named by its RandR name atom.
    EXPECT_NE(text.str().find("<screen mon=\"" + std::to_string(FirstMonitor()) + "\">"), std::string::npos);
    EXPECT_NE(text.str().find("<effects>"), std::string::npos);

    WriteRegistryString(kRegLastProject, saved);
    app->SetupWorkspace();
    // The set-up runs while the two sources restored above are still in the scene. A count of 4
    // would mean that they stayed beside the ones loaded from the file.
    ASSERT_EQ(SourceCount(0), 2);
    // The expected values repeat the descriptions above, with the corners in the layer's order:
    // the webcam's {7, 8, 9, 10} becomes {7, 8, 10, 9}.
    struct Want {
        int32_t type;
        const char* id;
        bool visible;
        vcapture::LayerCorners corners;  // the layer's order: top-left, top-right, bottom-left, bottom-right
        int32_t x, y, width, height;
    } wants[] = {{vcapture::kKindScreen, "m-1", false, {1, 2, 4, 3}, 10, 20, 300, 200},
                 {vcapture::kKindWebcam, "0", true, {7, 8, 10, 9}, 5, 6, 320, 240}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        vcapture::ICaptureSource* source = Source(0, i);
        EXPECT_EQ(source->getType(), wants[i].type);
        EXPECT_STREQ(source->getId(), wants[i].id);
        vcapture::CMMFLayer* layer = source->getLayer();
        EXPECT_EQ(layer->isVisible(), wants[i].visible);
        EXPECT_EQ(layer->getCornerRadii(), wants[i].corners);
        EXPECT_EQ(layer->getPosition().x, wants[i].x);
        EXPECT_EQ(layer->getPosition().y, wants[i].y);
        EXPECT_EQ(layer->getSize(), (vcapture::LayerSize{wants[i].width, wants[i].height}));
    }
}

// An autosave of a project made elsewhere used to shrink it to its channels (the benchmark's
// project: 1,322 bytes became 560). A load and a save now keep every scene and source.
TEST_F(WorkspaceFixture, TheBenchmarkProjectKeepsItsScenesThroughALoadAndASave) {
    ASSERT_TRUE(server.Ok());
    const std::filesystem::path saved = home.Root() / "e2e.xml";
    // The test works on a copy, because the save below writes to the path the project was loaded
    // from and must not touch the file in the source tree.
    std::filesystem::copy_file(std::filesystem::path(KV_TEST_SOURCE_DIR) / "bench/e2e_project.xml", saved);
    WriteRegistryString(kRegLastProject, saved.string());
    app->SetupWorkspace();
    ASSERT_EQ(SourceCount(0), 1);
    // No path is given, so this saves to the project's own file as an autosave would. It succeeds
    // only because the load has set that path.
    ASSERT_TRUE(Project().Save(true, std::nullopt));
    kestrava::CXmlNode before, after;
    for (auto [file, root] : {std::pair{std::filesystem::path(KV_TEST_SOURCE_DIR) / "bench/e2e_project.xml", &before},
                              std::pair{saved, &after}}) {
        kestrava::CXmlFile xml(kestrava::CXmlFile::kRead);
        // Both files are read back as plain trees, the untouched benchmark project and the saved
        // copy. Comparing trees keeps differences in formatting out of the result.
        xml.Open(file);
        kestrava::CXmlNode::ReadTree(xml, *root);
    }
    std::string lost;
    // Both trees need a "scenes" element, as the results of FindFirst are dereferenced at once.
    // Anything missing is named in lost, which becomes the failure message.
    EXPECT_TRUE(kvtest::ElementsKept(*before.FindFirst("scenes"), *after.FindFirst("scenes"), {"screen>size"}, lost))
        << lost;
}

// The frame rate is one value for the process: the last canvas of the file decides it.
TEST_F(WorkspaceFixture, TheLastCanvasOfAFileSetsTheFrameRateOfEveryScene) {
    const std::filesystem::path file = home.Root() / "rates.xml";
    std::ofstream(file) << "<project name=\"r\" ver=\"1.4\"><scenes>"
                           "<scene><vcontext><canvas fps=\"25.00\"/></vcontext></scene>"
                           "<scene><vcontext><canvas fps=\"50.00\"/></vcontext></scene></scenes></project>";
    WriteRegistryString(kRegLastProject, file.string());
    app->SetupWorkspace();
    ASSERT_EQ(Project().scenes.size(), 2u);
    // Scene 0 asks for 25 in its own canvas element but reports 50, the value of the canvas read
    // after it.
    EXPECT_FLOAT_EQ(ContextOf(0).getCanvas()->getFrameRate(), 50.0f);
    EXPECT_FLOAT_EQ(ContextOf(1).getCanvas()->getFrameRate(), 50.0f);
    // The rate would otherwise stay at 50 for tests that run later in this process. Setting it
    // through one context is enough, since the value is shared.
    ContextOf(0).getCanvas()->setFrameRate(30.0f);
}

// Audio sources come back into their own scene's audio context, each input once.
TEST_F(WorkspaceFixture, RestoreRebuildsTheAudioInputsOfEachScene) {
    // Ids count from 0 in this list, so the description below with id "1" and the path
    // "alsa_input.headset" means the Headset.
    audio->SetDevices({{"Desk Mic", "alsa_input.desk"}, {"Headset", "alsa_input.headset"}});
    Project().AddScene(nullptr);
    SourceDesc microphone;
    microphone.kind = kSourceMicrophone;
    microphone.name = "Headset";
    microphone.id = "1";
    microphone.path = "alsa_input.headset";
    SourceDesc system;
    system.kind = kSourceSystemAudio;
    system.name = "System Audio";
    SourceDesc file;
    file.kind = kSourceAudioFile;
    file.name = "Song";
    // Nothing creates this file. The add operation reports it in a box, and the entry is still
    // expected in the scene's list with this path.
    file.path = (home.Root() / "song.wav").string();
    SourceDesc image;  // a missing picture: its add operation adds nothing
    image.kind = kSourceImages;
    image.path = "/nonexistent.png";
    SourceDesc track;  // a media file's sound comes back with the media file
    track.kind = kSourceMediaAudio;
    Project().pendingSources[0] = {image, microphone, system};
    // The microphone is listed twice on purpose, and scene 0 has it as well. Scene 1 must end up
    // with it once, so the check for duplicates works per scene and not across the project.
    Project().pendingSources[1] = {file, track, microphone, microphone};

    app->RestoreSceneSources();

    struct Want {
        int32_t scene;
        // The kinds follow the order of the descriptions with the skipped ones left out: scene 1's
        // file, track, microphone, microphone becomes file, microphone.
        std::vector<int32_t> kinds;
    } wants[] = {{0, {kSourceMicrophone, kSourceSystemAudio}}, {1, {kSourceAudioFile, kSourceMicrophone}}};
    for (const Want& want : wants) {
        SCOPED_TRACE(want.scene);
        std::vector<SourceDesc> listed;
        app->ListSceneAudio(listed, Project().GetScene(want.scene)->audioContext);
        ASSERT_EQ(listed.size(), want.kinds.size());
        for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].kind, want.kinds[i]) << i;
    }
    std::vector<SourceDesc> second;
    app->ListSceneAudio(second, Project().GetScene(1)->audioContext);
    EXPECT_EQ(second[0].path, file.path);
    EXPECT_EQ(second[1].id, "1");
    EXPECT_EQ(second[1].path, "alsa_input.headset");
    // The missing picture leaves no empty source behind in the video context.
    EXPECT_EQ(SourceCount(0), 0);
    // The song is not there: its add operation says so, and the next description goes on.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Can't find audio file: \"" + file.path + "\"");
}

// With two inputs available, only the first one of the device list is added; the headset stays
// free for the user to choose.
TEST_F(WorkspaceFixture, FirstRunAddsTheFirstAudioInputAsTheMicrophone) {
    audio->SetDevices({{"Desk Mic", "alsa_input.desk"}, {"Headset", "alsa_input.headset"}});
    app->SetupWorkspace();
    std::vector<SourceDesc> listed;
    // Null in place of an audio context still lists the inputs here, where the project has just
    // the default scene.
    app->ListSceneAudio(listed, nullptr);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, kSourceMicrophone);
    EXPECT_EQ(listed[0].name, "Desk Mic");
    EXPECT_EQ(listed[0].id, "0");
    // Named by the server's name too: found again after a restart, and not offered as free.
    EXPECT_EQ(listed[0].path, "alsa_input.desk");
}

// No devices are set, so the first run must end with an empty list and not with a microphone entry
// that has no device behind it.
TEST_F(WorkspaceFixture, AFirstRunWithoutAudioInputsHasNoMicrophone) {
    app->SetupWorkspace();
    std::vector<SourceDesc> listed;
    app->ListSceneAudio(listed, nullptr);
    EXPECT_TRUE(listed.empty());
}

// Adds what the open command needs: an input device for the saved microphone, and a project path
// that differs from the files the tests open.
struct OpenProjectFixture : WorkspaceFixture {
    OpenProjectFixture() {
        audio->SetDevices({{"Desk Mic", "alsa_input.desk"}});
        // Opening the file that the project already has does nothing, so the current project gets
        // a path of its own. The file itself is not written.
        Project().path = (home.Root() / "current.xml").string();
    }
    // A saved project with a screen layer and the microphone in its one scene.
    std::string SavedProject(const std::string& name) {
        kestrava::CScene* scene = Project().GetActiveScene();
        SourceDesc screen = Monitor("m-1", 10, 20, 300, 200);
        Project().pendingSources[0] = {screen};
        // The restore puts the screen into the live scene, and the microphone is added directly
        // afterwards. The scene therefore still holds both sources when this helper returns, which
        // the tests for cancelled and refused opens rely on.
        app->RestoreSceneSources();
        SourceDesc microphone;
        microphone.kind = kSourceMicrophone;
        microphone.name = "Desk Mic";
        microphone.id = "0";
        microphone.path = "alsa_input.desk";
        app->AddAudioInput(microphone, scene->audioContext);
        const std::string path = (home.Root() / name).string();
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // that returns void.
        EXPECT_TRUE(Project().Save(false, path));
        return path;
    }
    // Takes the path by value because the command wants a pointer to a string it may change. The
    // result is 1 for refused and cancelled opens too, so the tests judge the outcome by the path,
    // the boxes and the source counts.
    int64_t Open(std::string path) { return Command(CMD_OPEN_PROJECT, &path); }
    int AudioCount(int32_t scene) { return Project().GetScene(scene)->audioContext->getSources()->size(); }
};

TEST_F(OpenProjectFixture, AnOpenedProjectComesBackWithItsLayersAndMicrophoneAndIsActive) {
    ASSERT_TRUE(server.Ok());
    const std::string saved = SavedProject("saved.xml");
    // Empties the project so that whatever is found after the open must have come from the file.
    // The path is then set again to one that is not the saved file, or the open would be skipped.
    Project().Reset();
    Project().path = (home.Root() / "current.xml").string();
    ASSERT_EQ(SourceCount(0), 0);

    EXPECT_EQ(Open(saved), 1);
    EXPECT_EQ(Project().GetPath(), saved);
    // The pictures go on: the canvas threads stopped with the old scenes' last canvas.
    EXPECT_TRUE(vcapture::VideoThreadsRunning());
    // The running flag alone would not show that pictures are made. The pass counter has to rise
    // by at least 3 within five seconds.
    const uint64_t passes = vcapture::CanvasPassCount();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return vcapture::CanvasPassCount() > passes + 2; }, std::chrono::seconds(5)));
    ASSERT_EQ(SourceCount(0), 1);
    vcapture::CMMFLayer* layer = Source(0, 0)->getLayer();
    EXPECT_EQ(layer->getPosition().x, 10);
    EXPECT_EQ(layer->getSize(), (vcapture::LayerSize{300, 200}));
    EXPECT_EQ(AudioCount(0), 1);
    EXPECT_EQ(MemoryRenderers(0), 1);
    EXPECT_TRUE(Project().GetScene(0)->audioContext->isActive());
    EXPECT_EQ(appView.projectNotices, 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The open file again: nothing, not even the question.
    Project().changed = true;
    EXPECT_EQ(Open(saved), 1);
    EXPECT_EQ(SourceCount(0), 1);
    // Still one notice and one source: the view is not told again and the scenes are not rebuilt
    // when the open file is chosen once more.
    EXPECT_EQ(appView.projectNotices, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OpenProjectFixture, CancellingTheSaveQuestionKeepsTheProject) {
    ASSERT_TRUE(server.Ok());
    const std::string other = SavedProject("other.xml");
    // The path must not be other.xml when the open starts, or the command would return before
    // asking the question this test is about.
    Project().path = (home.Root() / "current.xml").string();
    Project().changed = true;
    // The answer is queued ahead, because the box is shown and answered inside the open command.
    boxes.QueueAnswer(platform::ui::IDCANCEL);
    EXPECT_EQ(Open(other), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Do you want to save changes?"), std::string::npos);
    EXPECT_EQ(Project().GetPath(), (home.Root() / "current.xml").string());
    EXPECT_TRUE(Project().changed);
    // The source and the microphone are the ones SavedProject() left in the live scene. They show
    // that nothing is torn down before the question has been answered.
    EXPECT_EQ(SourceCount(0), 1);
    EXPECT_EQ(AudioCount(0), 1);
    EXPECT_EQ(appView.projectNotices, 0);
}

// The failed load resets the project; the reset project (and nothing of the old one or of the
// half-read file) is what the workspace is rebuilt from.
TEST_F(OpenProjectFixture, ABrokenFileIsReportedAndTheResetProjectIsRebuilt) {
    ASSERT_TRUE(server.Ok());
    // Only the side effect matters here: the live scene now has a screen and a microphone that
    // must not survive the failed load.
    SavedProject("old.xml");
    const std::string broken = (home.Root() / "broken.xml").string();
    // The scene element is complete before the file breaks off, so the reader may already have
    // made a scene called "S" when it fails.
    std::ofstream(broken) << "<project name=\"x\" ver=\"1.4\"><scenes><scene name=\"S\"><unclosed";
    EXPECT_EQ(Open(broken), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Kestrava");
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Error loading project from file \"" + broken + "\"\r\n\r\n", 0), 0u)
        << boxes.Boxes()[0].text;
    EXPECT_EQ(kvtest::LogCount("Error loading project from file \"" + broken + "\"", logStart), 1);
    ASSERT_EQ(Project().scenes.size(), 1u);
    // The reset project's own scene name. "S" here would mean that part of the broken file was
    // kept.
    EXPECT_EQ(Project().scenes[0]->name, "Scene 1");
    EXPECT_EQ(SourceCount(0), 0) << "the old project's sources came back into the reset one";
    EXPECT_EQ(AudioCount(0), 0);
    EXPECT_EQ(MemoryRenderers(0), 1);
    EXPECT_TRUE(Project().GetScene(0)->audioContext->isActive());
    // The view is told even though the load failed, because the project it shows has been replaced
    // by the reset one.
    EXPECT_EQ(appView.projectNotices, 1);
}

// A file that is not taken (missing, or no project) leaves the scenes as they were.
TEST_F(OpenProjectFixture, AFileThatIsNotTakenLeavesTheScenesWithoutDoubles) {
    ASSERT_TRUE(server.Ok());
    SavedProject("kept.xml");
    const std::string notProject = (home.Root() / "other.xml").string();
    // Well-formed XML with another root element, so it is refused for not being a project and not
    // for a syntax error.
    std::ofstream(notProject) << "<settings/>";
    for (const std::string& path : {(home.Root() / "missing.xml").string(), notProject}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Open(path), 1);
        // Both opens run against the same live scene. If a refused open restored the sources on
        // top of the existing ones, the counts would be 2 after the first pass.
        EXPECT_EQ(SourceCount(0), 1);
        EXPECT_EQ(AudioCount(0), 1);
        EXPECT_EQ(MemoryRenderers(0), 1);
    }
    // Only the refused file is named to the user; a missing one is not.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("\"" + notProject + "\" is not a Kestrava project"), std::string::npos)
        << boxes.Boxes()[0].text;
}

// A file of another version is named once; its project has no file, so nothing is autosaved over
// the refused one until the user chooses a file.
TEST_F(OpenProjectFixture, AFileOfANewerVersionIsNamedOnceAndNothingIsAutosavedUntilSaveAs) {
    ASSERT_TRUE(server.Ok());
    // Autosave is switched on so that the missing timer below can only be due to the project
    // having no file.
    app->Options().flags |= CAppOptions::kAutosave;
    const std::string newer = (home.Root() / "newer.xml").string();
    std::ofstream(newer) << "<project name=\"Future\" ver=\"2.0\"><scenes/></project>";
    const std::string before = kvtest::ReadFile(newer);
    EXPECT_EQ(Open(newer), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Error loading project from file \"" + newer + "\"\r\n\r\n", 0), 0u);
    EXPECT_NE(boxes.Boxes()[0].text.find("has version \"2.0\""), std::string::npos) << boxes.Boxes()[0].text;
    // The name is taken over from the refused file although the path is not, so the user sees
    // "Future" as a project that has never been saved.
    EXPECT_EQ(Project().name, "Future");
    EXPECT_EQ(Project().GetPath(), "");

    // Moves the test's clock on by five seconds and then reports a change. It is used before and
    // after Save As, so the two cases differ only in whether the project has a path.
    const auto changeLater = [&] {
        timers.Advance(5000);
        EXPECT_EQ(Command(CMD_PROJECT_CHANGED, nullptr), 1);
    };
    changeLater();
    EXPECT_TRUE(Project().changed);
    // The change is remembered in the flag, but no timer is started. The clock then runs another
    // minute to show that nothing is saved late.
    EXPECT_EQ(timers.Pending(), 0u);
    timers.Advance(60000);
    EXPECT_EQ(kvtest::LogCount("Auto saving current project file", logStart), 0);
    EXPECT_EQ(kvtest::ReadFile(newer), before);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "the reason is named once";

    // Save As gives the project a path again. From then on a reported change starts the autosave
    // timer.
    std::string chosen = (home.Root() / "chosen.xml").string();
    EXPECT_EQ(Command(CMD_SAVE_PROJECT_AS, &chosen), 1);
    EXPECT_EQ(Project().GetPath(), chosen);
    changeLater();
    EXPECT_EQ(timers.Pending(), 1u) << "autosave is back with a file";
}

// One description of every kind that comes back and of the kinds that do not; the pictures,
// the plug-in and the video file exist; pages and cameras run on the stand-ins.
struct EveryKindFixture : WorkspaceFixture {
    EveryKindFixture() {
        // The plug-ins are loaded into the application object, which exists by now since it is
        // part of a base. The destructor unloads them in its body, before the bases and the
        // application with them are destroyed.
        for (const char* name : {"image", "web"})
            EXPECT_TRUE(app->Plugins().loadPlugin(std::string(KV_TEST_PLUGIN_DIR) + "/" + name + ".so")) << name;
        picture = (home.Root() / "logo.png").string();
        // cv::Mat takes rows before columns, so this is a picture 160 wide and 90 high. The
        // channels are in blue, green, red order, which makes it red.
        EXPECT_TRUE(cv::imwrite(picture, cv::Mat(90, 160, CV_8UC3, cv::Scalar(0, 0, 255))));
        // The path can be empty, so tests that need the video assert that it is not before they
        // use it.
        clip = kvtest::MediaFilePath(kvtest::MediaFile::kPatternWithSine);
    }
    ~EveryKindFixture() override { app->Plugins().unloadAll(); }

    // Derives the values from one offset so that a mixed-up field or source shows in the
    // comparison. Offset 6 gives position 6,7, size 106x56 and corners 6, 7, 8, 9, and is hidden
    // since 6 % 4 is 2; offset 4 is visible.
    SourceDesc Described(int32_t kind, const std::string& id, int32_t offset) {
        SourceDesc record;
        record.kind = kind;
        record.id = id;
        record.name = "Source " + id;
        record.x = offset;
        record.y = offset + 1;
        record.width = 100 + offset;
        record.height = 50 + offset;
        record.visible = offset % 4 == 0;
        record.corners = {uint32_t(offset), uint32_t(offset + 1), uint32_t(offset + 2), uint32_t(offset + 3)};
        return record;
    }
    // Every restorable video kind, with the passed-over ones between them.
    std::vector<SourceDesc> EveryKind() {
        SourceDesc image = Described(kSourceImages, "image", 2);
        image.path = picture;
        SourceDesc video = Described(kSourceMediaFile, "video", 4);
        video.path = clip;
        SourceDesc text = Described(kSourceText, "text", 6);
        text.text = "Back soon";
        text.format.face = "Liberation Serif";
        SourceDesc camera = Described(kSourceIpCamera, "camera", 8);
        camera.path = "rtsp://cam.local:554/s";
        SourceDesc page = Described(kSourceWebPage, "page", 10);
        page.path = "https://example.org/overlay";
        SourceDesc plugin = Described(kSourceImagePlugin, "plugin", 12);
        plugin.name = "Test plugin";
        plugin.properties["external_id"] = {"test-plugin-id"};
        SourceDesc window = Described(kSourceWindow, "window", 14);
        SourceDesc eleven = Described(11, "eleven", 16);
        SourceDesc track = Described(kSourceMediaAudio, "track", 18);
        SourceDesc unknown = Described(99, "unknown", 20);
        return {image, window, video, text, eleven, camera, page, track, plugin, unknown};
    }
    // Answers only for the list made by EveryKind(). Monitors, webcams and web plug-ins come back
    // as well, but they are not in that list and so would be answered with false.
    static bool Restorable(int32_t kind) {
        for (int32_t restored : {kSourceImages, kSourceMediaFile, kSourceText, kSourceIpCamera, kSourceWebPage,
                                 kSourceImagePlugin})
            if (kind == restored) return true;
        return false;
    }
    // Returns null if no source has the id. The tests use this in both directions, to find a
    // restored source and to show that a skipped one is absent.
    vcapture::ICaptureSource* ById(int32_t scene, const std::string& id) {
        for (vcapture::ICaptureSource* source : capture::CollectionRange(*ContextOf(scene).getSources()))
            if (id == source->getId()) return source;
        return nullptr;
    }

    std::string picture;
    std::string clip;
};

TEST_F(EveryKindFixture, EveryRestorableKindComesBackIntoItsSceneAndTheOthersAreSkipped) {
    ASSERT_FALSE(clip.empty());
    Project().AddScene(nullptr);
    const std::vector<SourceDesc> descriptions = EveryKind();
    // A web plug-in's page: into its own scene too, also while another one is active.
    SourceDesc webPlugin = Described(kSourceWebPlugin, "web-plugin", 22);
    webPlugin.name = "Web";
    // The external_id is the same as the image plug-in's, so the two descriptions differ in kind
    // and name and not in this property.
    webPlugin.properties["external_id"] = {"test-plugin-id"};
    Project().pendingSources[1] = descriptions;
    Project().pendingSources[1].push_back(webPlugin);

    app->RestoreSceneSources();

    EXPECT_EQ(SourceCount(0), 0);
    // Six of the ten kinds from EveryKind() come back, and the web plug-in's page is the seventh.
    // Scene 0 stays empty although the sources were not added to the scene in use.
    ASSERT_EQ(SourceCount(1), 7);
    vcapture::ICaptureSource* pluginPage = ById(1, "web-plugin");
    ASSERT_NE(pluginPage, nullptr);
    EXPECT_EQ(pluginPage->getType(), vcapture::kKindWebPage);
    // The description has no path, so this address can only have come from the plug-in. The result
    // is an ordinary web page source.
    EXPECT_STREQ(pluginPage->getPath(), "https://example.org/page");
    EXPECT_FALSE(pluginPage->isRunning());
    for (const SourceDesc& description : descriptions) {
        SCOPED_TRACE(description.id);
        vcapture::ICaptureSource* source = ById(1, description.id);
        // Checks both directions at once: a restorable kind must be there and any other must be
        // missing. Only the sources found go on to the comparison of their layers.
        ASSERT_EQ(source != nullptr, Restorable(description.kind));
        if (!source) continue;
        EXPECT_EQ(CaptureTypeToSourceKind(source->getType()), description.kind);
        EXPECT_EQ(source->getName(), description.name);
        vcapture::CMMFLayer* layer = source->getLayer();
        EXPECT_EQ(layer->isVisible(), description.visible);
        const CornerRadii corners = description.corners;  // top-left, top-right, bottom-right, bottom-left
        // The corners are swapped into the layer's order: the video with offset 4 has {4, 5, 6, 7}
        // in its description and {4, 5, 7, 6} on its layer.
        EXPECT_EQ(layer->getCornerRadii(), (vcapture::LayerCorners{int32_t(corners[0]), int32_t(corners[1]),
                                                                   int32_t(corners[3]), int32_t(corners[2])}));
        EXPECT_EQ(layer->getPosition().x, description.x);
        EXPECT_EQ(layer->getPosition().y, description.y);
        EXPECT_EQ(layer->getSize(), (vcapture::LayerSize{description.width, description.height}));
    }
    // Pages and cameras wait for their scene's activation and are no new recent sources.
    EXPECT_FALSE(ById(1, "page")->isRunning());
    EXPECT_FALSE(ById(1, "camera")->isRunning());
    EXPECT_TRUE(app->PendingRecentSources().empty());
    // Their sound, and the video file's, goes to their own scene.
    acapture::CAudioContext* audio = Project().GetScene(1)->audioContext;
    // Here audio is scene 1's context and hides the fixture member of the same name. Page and
    // camera have no entry in its source list; their sound goes straight to its mixer.
    EXPECT_EQ(dynamic_cast<vcapture::IWebBrowserSource*>(ById(1, "page"))->getMixer(), audio->getMixer());
    EXPECT_EQ(dynamic_cast<vcapture::IIpCameraSource*>(ById(1, "camera"))->getMixer(), audio->getMixer());
    // One track, the video file's. The media audio description in the list adds nothing; if it
    // did, the sound would be there twice.
    ASSERT_EQ(audio->getSources()->size(), 1);
    auto* track = dynamic_cast<acapture::CAudioTrack*>(audio->getSources()->at(0));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->path_, clip);
    EXPECT_EQ(ById(1, "video")->getSinkUser(), audio->getMixer());
    EXPECT_EQ(Project().GetScene(0)->audioContext->getSources()->size(), 0);
    EXPECT_EQ(dynamic_cast<vcapture::ITextSource*>(ById(1, "text"))->getText(), "Back soon");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A text whose source cannot be made is shown, and the next description still comes back.
TEST_F(EveryKindFixture, ATextThatFailsIsShownAndTheRestIsRestored) {
    // Registering returns the creator that was there before. It is kept so that the failing one
    // can be taken out again.
    const vcapture::SourceCreator text = vcapture::RegisterSourceCreator(
        vcapture::kKindText, [](vcapture::CVideoContext&, vcapture::CMMFLayer&) -> vcapture::ICaptureSource* {
            // The exception's message is what the user reads in the box, word for word.
            throw CKVExcept("No text today");
        });
    SourceDesc image = Described(kSourceImages, "image", 2);
    image.path = picture;
    Project().pendingSources[0] = {Described(kSourceText, "text", 6), image};
    app->RestoreSceneSources();
    // Put back before the first ASSERT, which may leave the test early. The failing creator would
    // otherwise stay registered for the tests that follow.
    vcapture::RegisterSourceCreator(vcapture::kKindText, text);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No text today");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    ASSERT_EQ(SourceCount(0), 1);
    EXPECT_STREQ(Source(0, 0)->getId(), "image");
}

// Every kind added the user's way, saved and opened again: the same kinds, names, geometry,
// visibility and corners.
TEST_F(EveryKindFixture, ASavedProjectWithEveryKindComesBackWhenOpened) {
    ASSERT_TRUE(server.Ok());
    ASSERT_FALSE(clip.empty());
    AddCamera("/dev/video0", "First");
    audio->SetDevices({{"Desk Mic", "alsa_input.desk"}});
    Project().path = (home.Root() / "current.xml").string();
    SourceDesc screen = Monitor("", 0, 0, 0, 0);
    Action(ACTION_ADD_MONITOR, &screen);
    WebcamInfo webcam;
    webcam.deviceId = "0";
    webcam.name = "First";
    webcam.devicePath = "/dev/video0";
    webcam.width = 640;
    webcam.height = 480;
    Action(ACTION_ADD_WEBCAM, &webcam);
    // Maps each restorable kind of EveryKind() to the user's action that adds it. A kind that
    // Restorable() accepts needs an entry here, as at() throws for a missing one.
    const std::map<int32_t, uint32_t> actions{
        {kSourceImages, ACTION_ADD_IMAGES}, {kSourceMediaFile, ACTION_ADD_VIDEO_FILE}, {kSourceText, ACTION_ADD_TEXT},
        {kSourceIpCamera, ACTION_ADD_IPCAM}, {kSourceWebPage, ACTION_ADD_URL},
        {kSourceImagePlugin, ACTION_ADD_PLUGIN_SOURCE}};
    // The record is a copy because the action takes a pointer to data that can be changed.
    for (SourceDesc record : EveryKind())
        if (Restorable(record.kind)) Action(actions.at(record.kind), &record);
    SourceDesc microphone;
    microphone.kind = kSourceMicrophone;
    microphone.name = "Desk Mic";
    microphone.id = "0";
    microphone.path = "alsa_input.desk";
    Action(ACTION_ADD_AUDIO_INPUT, &microphone);
    // The monitor, the webcam and the six kinds from the map. The microphone is an audio source
    // and does not count here.
    ASSERT_EQ(SourceCount(0), 8);
    // The user's own touches on every layer.
    int32_t step = 0;
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*ContextOf(0).getSources())) {
        ++step;
        vcapture::CMMFLayer* layer = source->getLayer();
        // The step number makes each layer different. The third gets position 30,60, size 303x203
        // and corners 3, 4, 5, 6, and is hidden, as is the sixth.
        layer->setPosition({10 * step, 20 * step});
        layer->setSize({300 + step, 200 + step});
        layer->setVisible(step % 3 != 0);
        layer->setCornerRadii({step, step + 1, step + 2, step + 3});
    }
    std::vector<SourceDesc> before;
    // Listed after the touches, so the comparison is with the changed layers and not with the
    // values the sources were added with.
    app->ListSceneSources(before, nullptr);
    const std::string saved = (home.Root() / "every kind.xml").string();
    ASSERT_TRUE(Project().Save(false, saved));
    // Removes the live sources, so that those listed later can only come from the file. The new
    // path below keeps the open from being skipped as the file already in use.
    Project().Reset();
    Project().path = (home.Root() / "current.xml").string();
    ASSERT_EQ(SourceCount(0), 0);

    std::string path = saved;
    EXPECT_EQ(Command(CMD_OPEN_PROJECT, &path), 1);
    std::vector<SourceDesc> after;
    app->ListSceneSources(after, nullptr);
    ASSERT_EQ(after.size(), before.size());
    for (const SourceDesc& was : before) {
        SCOPED_TRACE(was.name);
        // Sources are matched by id and not by place, so the ids have to survive the save. The
        // order is still checked, through zOrder.
        const auto is = std::find_if(after.begin(), after.end(), [&](const SourceDesc& a) { return a.id == was.id; });
        ASSERT_NE(is, after.end());
        EXPECT_EQ(is->kind, was.kind);
        EXPECT_EQ(is->name, was.name);
        EXPECT_EQ(is->zOrder, was.zOrder);
        EXPECT_EQ(is->x, was.x);
        EXPECT_EQ(is->y, was.y);
        EXPECT_EQ(is->width, was.width);
        EXPECT_EQ(is->height, was.height);
        EXPECT_EQ(is->visible, was.visible);
        EXPECT_EQ(is->corners, was.corners);
    }
    std::vector<int32_t> kinds;
    for (const SourceDesc& record : after) kinds.push_back(record.kind);
    // Sorted by number, so the expected list has to name the kinds in ascending order of their
    // values. Two sources of one kind, or a missing one, would still show.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{kSourceWebcam, kSourceImages, kSourceMediaFile, kSourceMonitor, kSourceText,
                                           kSourceIpCamera, kSourceWebPage, kSourceImagePlugin}));
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*ContextOf(0).getSources())) {
        // The comparison above does not cover a text's content, so it is read from the source
        // itself.
        if (auto* text = dynamic_cast<vcapture::ITextSource*>(source)) {
            EXPECT_EQ(text->getText(), "Back soon");
        }
    }
    // The video file's one sound track, beside the microphone.
    std::vector<SourceDesc> sound;
    app->ListSceneAudio(sound, nullptr);
    std::vector<int32_t> soundKinds;
    for (const SourceDesc& record : sound) soundKinds.push_back(record.kind);
    std::sort(soundKinds.begin(), soundKinds.end());
    // Exactly one media audio entry. A second would mean that the track was restored from its own
    // saved entry and also added again along with the video file.
    EXPECT_EQ(soundKinds, (std::vector<int32_t>{kSourceMicrophone, kSourceMediaAudio}));
    EXPECT_TRUE(boxes.Boxes().empty());
}
