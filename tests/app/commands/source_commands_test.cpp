// The source lists, the search over every scene and the removal, on real sources (pictures, a
// video file with its sound track, texts, stand-in pages, the test plug-ins) and test webcams:
// what each lists, what a removal takes along (plug-in notice, pending recent entry, sound
// track, thumbnail) and what it leaves.
#include <cctype>
#include <filesystem>
#include <fstream>

#include "added_by_action.h"
#include "app_fixture.h"
#include "plugin_journal.h"
#include "audio/audio_context.h"
#include "audio/audio_track.h"
#include "base/app_folders.h"
#include "base/plugin_source_entry.h"
#include "base/protocol/codes.h"
#include "stand_in_kinds.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/source_registry.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

// Runs the commands on a whole application in which webcams are test sources and the test plug-ins
// are loaded. StandInKinds is the first base, so it is built before the application fixture and
// outlives it.
struct SourceCommandsFixture : kvtest::StandInKinds, kvtest::AppFixture {
    SourceCommandsFixture() {
        // Registering hands back the creator it replaces, which the destructor needs to undo the
        // change for later tests in the same process.
        oldWebcam = vcapture::RegisterSourceCreator(vcapture::kKindWebcam, &kvtest::CreateTestSource<1>);
        journal.LoadPlugins(*app);
    }
    // Sources of every scene go first, while the plug-ins are still loaded and the test webcam
    // creator is still registered. The environment variable and the creator outlast the fixture
    // object, so both are put back by hand.
    ~SourceCommandsFixture() override {
        for (const auto& scene : Project().scenes) scene->videoContext->clearSources();
        app->Plugins().unloadAll();
        unsetenv("KV_PLUGIN_JOURNAL");
        vcapture::RegisterSourceCreator(vcapture::kKindWebcam, oldWebcam);
    }

    SourceDesc Picture(const std::string& name) { return kvtest::AddPictureByAction(*this, name); }
    SourceDesc Video() { return kvtest::AddVideoFileByAction(*this, kvtest::MediaFile::kShortClip); }
    SourceDesc Page(const std::string& url) {
        SourceDesc record;
        record.kind = kSourceWebPage;
        record.path = url;
        Action(ACTION_ADD_URL, &record);
        return record;
    }
    // A test webcam in the active scene, stopped.
    vcapture::ICaptureSource& Webcam(const std::string& name, const std::string& id) {
        vcapture::ICaptureSource* webcam = ActiveContext().createSource(vcapture::kKindWebcam);
        EXPECT_NE(webcam, nullptr);
        webcam->setName(name.c_str());
        webcam->setId(id.c_str());
        webcam->stop();
        return *webcam;
    }
    SourceDesc SystemAudio() {
        SourceDesc record;
        record.kind = kSourceSystemAudio;
        record.name = "System Audio";
        Action(ACTION_ADD_AUDIO_INPUT, &record);
        return record;
    }
    int32_t SourceCount() { return ActiveContext().getSources()->size(); }
    acapture::CAudioSources& AudioSources() { return *app->GetActiveAudioContext()->getSources(); }
    // Plants a file where the active scene's thumbnail belongs. Its content is no real picture,
    // since the tests only ask whether the file exists.
    fs::path Thumbnail() {
        const fs::path path =
            fs::path(GetUserDataFolder()) / "thumbnails/scenes" / (Project().GetActiveScene()->id + ".png");
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "png";
        return path;
    }
    std::vector<std::string> Calls(const std::string& call) {
        return journal.Calls(call);
    }

    vcapture::SourceCreator oldWebcam = nullptr;
    // Initialised once the bases are ready, as its path needs `home`, and before the constructor's
    // body, which loads the plug-ins through it.
    kvtest::PluginJournal journal{home.Root() / "plugin-journal"};
};

TEST_F(SourceCommandsFixture, ThePluginSourcesAreListedWithTheirKinds) {
    // The list starts with three blank entries, so a size of two afterwards shows that the command
    // replaces the content instead of appending to it.
    std::vector<PluginSourceEntry> list(3);
    EXPECT_EQ(Command(CMD_ENUM_PLUGIN_SOURCES, &list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Test plugin");
    EXPECT_EQ(list[0].kind, kSourceImagePlugin);
    EXPECT_EQ(list[1].name, "Web");
    EXPECT_EQ(list[1].kind, kSourceWebPlugin);
    for (const PluginSourceEntry& entry : list) {
        EXPECT_EQ(entry.id, "test-plugin-id");
        EXPECT_EQ(entry.provider, "Kestrava tests");
    }
    // The list still holds the two entries from above, so an empty result proves that they were
    // cleared. The destructor unloads once more, with nothing left to unload.
    app->Plugins().unloadAll();
    Command(CMD_ENUM_PLUGIN_SOURCES, &list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SourceCommandsFixture, TheScenesWebcamsAreListedAndAStoppedOneReopens) {
    vcapture::ICaptureSource& front = Webcam("Front", "0");
    // A picture between the two webcams shows that other kinds are skipped and that the webcams
    // keep their order.
    Picture("Logo");
    vcapture::ICaptureSource& side = Webcam("Side", "1");
    std::vector<WebcamInfo> list(1);
    EXPECT_EQ(Command(CMD_LIST_SCENE_WEBCAMS, &list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Front");
    EXPECT_EQ(list[0].deviceId, "0");
    EXPECT_EQ(list[1].name, "Side");
    EXPECT_EQ(list[1].deviceId, "1");
    EXPECT_TRUE(list[1].devicePath.empty());
    EXPECT_EQ(list[1].width, 0);
    EXPECT_EQ(list[1].frameRate, 0.0f);

    struct Case {
        const char* name;
        int32_t kind;
        const char* id;
    } const cases[] = {{"another kind", kSourceMonitor, "1"}, {"an unknown id", kSourceWebcam, "2"}};
    // Each case gets one of the two keys wrong: the first has Side's id "1" under another kind,
    // the second the webcam kind with an id no source has. Neither may start Side.
    for (const Case& c : cases) {
        SourceDesc record;
        record.kind = c.kind;
        record.id = c.id;
        Command(CMD_REOPEN_WEBCAM, &record);
        EXPECT_FALSE(side.isRunning()) << c.name;
    }
    SourceDesc record;
    record.kind = kSourceWebcam;
    record.id = "1";
    Command(CMD_REOPEN_WEBCAM, &record);
    EXPECT_TRUE(side.isRunning());
    EXPECT_FALSE(front.isRunning());
}

TEST_F(SourceCommandsFixture, ATextIsListedWithItsTextAndFormat) {
    SourceDesc record;
    record.kind = kSourceText;
    record.name = "Caption";
    record.text = "On air";
    record.format.face = "Liberation Sans";
    record.format.size = 40;
    // Three different bytes, so a colour with its channels swapped on the way, such as 0x563412,
    // would not pass.
    record.format.clr = 0x123456;
    Action(ACTION_ADD_TEXT, &record);
    std::vector<SourceDesc> list;
    Command(CMD_LIST_SCENE_SOURCES, &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, kSourceText);
    EXPECT_EQ(list[0].text, "On air");
    EXPECT_EQ(list[0].format.face, "Liberation Sans");
    EXPECT_EQ(list[0].format.size, 40);
    EXPECT_EQ(list[0].format.clr, 0x123456u);
    EXPECT_TRUE(list[0].path.empty());
}

TEST_F(SourceCommandsFixture, FindingLooksThroughEveryScenesVideoThenAudio) {
    Action(ACTION_ADD_SCENE, nullptr);
    const SourceDesc picture = Picture("Second scene's logo");
    const SourceDesc sound = SystemAudio();
    // Back to the first scene, which has neither source: whatever is found below must come from a
    // scene that is not active.
    int32_t first = 0;
    Action(ACTION_ACTIVATE_SCENE, &first);
    ASSERT_EQ(Project().GetActiveSceneIndex(), 0);

    SourceDesc found;
    found.id = picture.id;
    found.kind = kSourceImages;
    EXPECT_EQ(Command(CMD_FIND_SOURCE, &found), 1);
    EXPECT_EQ(found.name, "Second scene's logo");
    EXPECT_EQ(found.path, picture.path);
    EXPECT_EQ(found.zOrder, 0);

    // Only the kind is set here, which is enough to find the sound of the second scene.
    SourceDesc audio;
    audio.kind = kSourceSystemAudio;
    EXPECT_EQ(Command(CMD_FIND_SOURCE, &audio), 1);
    EXPECT_EQ(audio.name, "System Audio");

    struct Case {
        const char* name;
        std::string id;
        int32_t kind;
    } const cases[] = {
        {"another kind", picture.id, kSourceMediaFile},
        {"the id in capitals", [&] {
             std::string upper = picture.id;
             // toupper is undefined for negative values, which a plain char can hold, hence the
             // cast to unsigned char first.
             for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
             return upper;
         }(), kSourceImages},
        {"an unknown id", "none", kSourceImages},
    };
    for (const Case& c : cases) {
        SourceDesc missing;
        missing.id = c.id;
        missing.kind = c.kind;
        // A marker that shows a failed search leaves the caller's record as it was, besides
        // returning 0.
        missing.name = "unchanged";
        EXPECT_EQ(Command(CMD_FIND_SOURCE, &missing), 0) << c.name;
        EXPECT_EQ(missing.name, "unchanged") << c.name;
    }
}

TEST_F(SourceCommandsFixture, RemovalForgivesLetterCaseButNotAnotherKind) {
    const SourceDesc picture = Picture("Logo");
    Picture("Other");
    std::string upper = picture.id;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    SourceDesc record = picture;
    // The right id under the wrong kind must remove nothing. The kind is then put right before the
    // id is changed to capitals, so that the second removal differs from the stored source in
    // letter case alone. The search command, in contrast, refuses such an id.
    record.kind = kSourceMediaFile;
    Command(CMD_REMOVE_SOURCE, &record);
    EXPECT_EQ(SourceCount(), 2);

    record.kind = kSourceImages;
    record.id = upper;
    Command(CMD_REMOVE_SOURCE, &record);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_STREQ(ActiveContext().getSources()->at(0)->getName(), "Other");
    EXPECT_TRUE(Project().changed);
}

TEST_F(SourceCommandsFixture, AVideoFileTakesItsSoundAndTheLastSourceTheThumbnail) {
    const SourceDesc picture = Picture("Logo");
    const SourceDesc video = Video();
    SystemAudio();
    ASSERT_EQ(SourceCount(), 2);
    // One of the two is the video file's own sound track, the other the system audio. Removing the
    // video must therefore lower both counts by one, and the type check tells which sound was
    // left.
    ASSERT_EQ(AudioSources().size(), 2);
    const fs::path thumbnail = Thumbnail();

    Command(CMD_REMOVE_SOURCE, const_cast<SourceDesc*>(&video));
    EXPECT_EQ(SourceCount(), 1);
    ASSERT_EQ(AudioSources().size(), 1);
    EXPECT_EQ(AudioSources().at(0)->getType(), acapture::kSystemAudioSource);
    // The wait is expected to time out: a check made right after the command could miss a deletion
    // that comes a moment later, so the file has to survive 300 ms.
    EXPECT_FALSE(kvtest::WaitUntil([&] { return !fs::exists(thumbnail); }, std::chrono::milliseconds(300)))
        << "a source is left";

    Command(CMD_REMOVE_SOURCE, const_cast<SourceDesc*>(&picture));
    EXPECT_EQ(SourceCount(), 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !fs::exists(thumbnail); }));
    // The system audio is still there, so a remaining sound does not keep the thumbnail; only the
    // video sources count for it.
    EXPECT_EQ(AudioSources().size(), 1);
}

TEST_F(SourceCommandsFixture, AudioInputsAreRemovedByKindAndPath) {
    SystemAudio();
    Picture("Logo");
    // Neither the kind nor the path fits the one audio input present, so it stays. The system
    // audio below is then found without any path.
    SourceDesc microphone;
    microphone.kind = kSourceMicrophone;
    microphone.path = "no such device";
    Command(CMD_REMOVE_SOURCE, &microphone);
    EXPECT_EQ(AudioSources().size(), 1);
    SourceDesc system;
    system.kind = kSourceSystemAudio;
    Command(CMD_REMOVE_SOURCE, &system);
    EXPECT_EQ(AudioSources().size(), 0);
    EXPECT_EQ(SourceCount(), 1);
}

TEST_F(SourceCommandsFixture, RemovingAPageDropsOnlyItsPendingRecentEntry) {
    Page("https://example.org/first");
    Page("https://example.org/second");
    ASSERT_EQ(SourceCount(), 2);
    ASSERT_EQ(app->PendingRecentSources().size(), 2u);
    // Taken before the removal, after which this source moves from position 1 to 0. The pointer
    // stays the same and identifies the pending entry that must remain.
    vcapture::ICaptureSource* kept = ActiveContext().getSources()->at(1);

    SourceDesc record;
    record.kind = kSourceWebPage;
    record.id = ActiveContext().getSources()->at(0)->getId();
    Command(CMD_REMOVE_SOURCE, &record);
    ASSERT_EQ(SourceCount(), 1);
    const auto pending = app->PendingRecentSources();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].source, kept);
}

TEST_F(SourceCommandsFixture, RemovingAPluginSourceClosesItInEveryPlugin) {
    SourceDesc record;
    record.kind = kSourceImagePlugin;
    record.name = "Test plugin";
    // Both test plug-ins report this same id, so the kind is what points to the first of them.
    record.properties["external_id"] = {"test-plugin-id"};
    Action(ACTION_ADD_PLUGIN_SOURCE, &record);
    ASSERT_EQ(SourceCount(), 1);
    Command(CMD_REMOVE_SOURCE, &record);
    EXPECT_EQ(SourceCount(), 0);
    const std::string close = "closeSource " + record.id;
    // Only one source was added, yet both plug-ins are told, in the order in which they are
    // listed. A journal line holds the call, the source's id and the plug-in's name.
    EXPECT_EQ(Calls("closeSource"), (std::vector<std::string>{close + " Test plugin", close + " Web"}));
}

}  // namespace
