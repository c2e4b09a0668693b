// The layer commands on real sources of the active scene: pictures, a video file with its sound
// track, a text and a plug-in image source; what each serves (exact id and kind, names by id
// alone), the corner order through get and set, the ends of the z-order, the media and playback
// values, and what the plug-ins hear.
#include <cctype>
#include <filesystem>

#include "added_by_action.h"
#include "app_fixture.h"
#include "plugin_journal.h"
#include "audio/audio_context.h"
#include "audio/audio_track.h"
#include "base/protocol/codes.h"
#include "stand_in_kinds.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/sources/text_source.h"
#include "video/sources/video_file_source.h"

using namespace kestrava;

namespace {

// Sends layer, name, media, playback and text commands to the app and checks the outcome on the
// source, its layer, the sound track or the plug-ins' journal. A test adds a source by an action
// and keeps the record, whose id and kind tell later commands which source is meant. Source and
// Layer then look past the record at the live object by its index in the scene. The scene's list,
// the project's changed mark and the journal are shared state, so a test loads the plug-ins before
// the step they are to hear of.
struct LayerCommandsFixture : kvtest::StandInKinds, kvtest::AppFixture {
    ~LayerCommandsFixture() override {
        // The scene is emptied first, so that no source made by a plug-in, as in the visibility
        // test, is still there when its plug-in is unloaded.
        ActiveContext().getSources()->clear();
        app->Plugins().unloadAll();
        // An environment variable belongs to the whole process and would otherwise reach later
        // tests. Removing one that was never set does no harm, so tests without plug-ins may pass
        // here too.
        unsetenv("KV_PLUGIN_JOURNAL");
    }

    SourceDesc Picture(const std::string& name) { return kvtest::AddPictureByAction(*this, name); }
    SourceDesc Video(kvtest::MediaFile file = kvtest::MediaFile::kPatternWithSine) {
        return kvtest::AddVideoFileByAction(*this, file);
    }
    SourceDesc Text(const std::string& text) {
        SourceDesc record;
        record.kind = kSourceText;
        record.name = "Caption";
        record.text = text;
        record.format.face = "Liberation Sans";
        record.format.size = 30;
        record.x = 10;
        record.y = 20;
        record.width = 300;
        record.height = 60;
        // The action gets the record's address, and the same record is returned afterwards: tests
        // take the id for their later commands from it.
        Action(ACTION_ADD_TEXT, &record);
        return record;
    }
    // The image and web test plug-ins, journaling to a file of the test's home.
    void LoadPlugins() {
        journal.LoadPlugins(*app);
    }
    // Journal lines that start with the call's name.
    std::vector<std::string> Calls(const std::string& call) {
        return journal.Calls(call);
    }
    vcapture::ICaptureSource* Source(int32_t index) { return ActiveContext().getSources()->at(index); }
    vcapture::CMMFLayer& Layer(int32_t index) { return *Source(index)->getLayer(); }
    // Names from index 0 upwards, the order in which the up and down commands move a source: up
    // raises its index, down lowers it.
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ActiveContext().getSources()->size(); ++i) names.push_back(Source(i)->getName());
        return names;
    }
    acapture::CAudioContext& Audio() { return *app->GetActiveAudioContext(); }

    // The path needs home, a member of a base class, which is constructed before this field and
    // destroyed after it.
    kvtest::PluginJournal journal{home.Root() / "plugin-journal"};
};

TEST_F(LayerCommandsFixture, GeometryReadAndWrittenBackUnchangedLeavesTheLayerAsItWas) {
    SourceDesc record = Picture("Logo");
    Layer(0).setPosition({30, 40});
    Layer(0).setSize({200, 150});
    Layer(0).setCornerRadii({1, 2, 3, 4});  // the layer's order: top-left, top-right, bottom-left, bottom-right
    // Adding the source may already have set the mark, so it is cleared here. The checks below
    // then speak of the get and the set alone.
    Project().changed = false;

    // A fresh record with just id and kind, so that the numbers checked below can only come from
    // the layer.
    SourceDesc read;
    read.id = record.id;
    read.kind = kSourceImages;
    EXPECT_EQ(Command(CMD_GET_LAYER_GEOMETRY, &read), 1);
    EXPECT_EQ(read.x, 30);
    EXPECT_EQ(read.y, 40);
    EXPECT_EQ(read.width, 200);
    EXPECT_EQ(read.height, 150);
    EXPECT_EQ(read.corners, (CornerRadii{1, 2, 4, 3})) << "the record keeps bottom-right before bottom-left";
    EXPECT_FALSE(Project().changed);

    // The record swaps the two lower corners on the way out and must swap them back on the way in:
    // the layer's 1, 2, 3, 4 is read as 1, 2, 4, 3 and has to arrive as 1, 2, 3, 4 again. A swap
    // in one direction only would turn the corners at each round trip.
    EXPECT_EQ(Command(CMD_SET_LAYER_GEOMETRY, &read), 1);
    EXPECT_EQ(Layer(0).getCornerRadii(), (vcapture::LayerCorners{1, 2, 3, 4}));
    EXPECT_TRUE(Layer(0).getPosition() == (vcapture::LayerPoint{30, 40}));
    EXPECT_EQ(Layer(0).getSize(), (vcapture::LayerSize{200, 150}));
    // The set also answers in the record: it fills in the picture's own size, 64 by 48, which the
    // layer's 200 by 150 does not alter.
    EXPECT_EQ(read.nativeWidth, 64);
    EXPECT_EQ(read.nativeHeight, 48);
    // Writing back equal values still marks the project as changed; the command makes no exception
    // for them.
    EXPECT_TRUE(Project().changed);
}

TEST_F(LayerCommandsFixture, NewGeometryMovesTheLayerAndEveryPluginHearsOfIt) {
    LoadPlugins();
    SourceDesc record = Picture("Logo");
    record.x = -5;
    record.y = 7;
    record.width = 320;
    record.height = 240;
    record.corners = {10, 20, 30, 40};
    Command(CMD_SET_LAYER_GEOMETRY, &record);
    EXPECT_TRUE(Layer(0).getPosition() == (vcapture::LayerPoint{-5, 7}));
    EXPECT_EQ(Layer(0).getSize(), (vcapture::LayerSize{320, 240}));
    EXPECT_EQ(Layer(0).getCornerRadii(), (vcapture::LayerCorners{10, 20, 40, 30}));
    const std::string call = "onPosition -5 7 320 240 " + record.id;
    // The whole list is compared, so a plug-in that hears of the move twice, or not at all, fails
    // the test. The sizes in the line are the new ones, and the plug-ins are expected in this
    // order.
    EXPECT_EQ(Calls("onPosition"), (std::vector<std::string>{call + " Test plugin", call + " Web"}));
}

// The rows are steps of one sequence, not separate cases: each starts from the order the row
// before it left. From A, B, C, moving A up gives B, A, C, then B, C, A, and a third time changes
// nothing as A is last. Moving C down then gives C, B, A. Reordering or dropping a row changes
// what the later ones must expect.
TEST_F(LayerCommandsFixture, UpAndDownStopAtTheEndsOfTheScene) {
    struct Case {
        const char* name;
        uint32_t command;
        std::vector<std::string> order;
    } const cases[] = {
        {"A", CMD_LAYER_DOWN, {"A", "B", "C"}},  // already first: nothing
        {"C", CMD_LAYER_UP, {"A", "B", "C"}},    // already last: nothing
        {"A", CMD_LAYER_UP, {"B", "A", "C"}},
        {"A", CMD_LAYER_UP, {"B", "C", "A"}},
        {"A", CMD_LAYER_UP, {"B", "C", "A"}},
        {"C", CMD_LAYER_DOWN, {"C", "B", "A"}},
    };
    // Kept by name because a command needs the record of the source it moves, wherever that source
    // stands by then.
    std::map<std::string, SourceDesc> records;
    for (const char* name : {"A", "B", "C"}) records[name] = Picture(name);
    ASSERT_EQ(Order(), (std::vector<std::string>{"A", "B", "C"}));
    for (const Case& c : cases) {
        Command(c.command, &records[c.name]);
        EXPECT_EQ(Order(), c.order) << c.name << " " << c.command;
        // Moving a source must renumber the layers as well: after any step the layer at index i
        // has z-order i, without gaps or duplicates.
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Layer(i).getZOrder(), i) << "layers keep the sources' order";
    }
}

// The commands in the inner loop need both the exact id and the right kind, while the name
// commands look at the id alone. So a picture's id under the media file kind can rename the
// picture but not move, hide or pause it, and an id in other letter case reaches nothing.
TEST_F(LayerCommandsFixture, ARecordOfAnotherKindOrIdCaseIsServedOnlyByTheNameCommands) {
    const SourceDesc picture = Picture("Logo");
    Layer(0).setPosition({30, 40});
    Layer(0).setSize({200, 150});
    std::string upper = picture.id;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // An id without letters would be the same in capitals, and the second case would then test
    // nothing.
    ASSERT_NE(upper, picture.id);
    struct Case {
        const char* name;
        std::string id;
        int32_t kind;
        bool named;  // the name commands serve it
    } const cases[] = {
        {"another kind", picture.id, kSourceMediaFile, true},
        {"the id in capitals", upper, kSourceImages, false},
        {"an unknown id", "no-such-id", kSourceImages, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t command : {CMD_SET_LAYER_GEOMETRY, CMD_FIT_LAYER_TO_CANVAS, CMD_SET_LAYER_VISIBLE, CMD_LAYER_UP,
                                 CMD_SET_PLAYBACK_FLAGS}) {
            SourceDesc record;
            record.id = c.id;
            record.kind = c.kind;
            // Hidden and paused are the opposite of the source's state, so a command that wrongly
            // accepted the record would show in the checks after the loop.
            record.visible = false;
            record.flags = kSourceFlagPaused;
            Command(command, &record);
            // A served set of the geometry would have filled in the native size, so zero shows
            // that the record was not answered.
            EXPECT_EQ(record.nativeWidth, 0) << command;
            EXPECT_EQ(record.x, 0) << command;
        }
        EXPECT_TRUE(Layer(0).getPosition() == (vcapture::LayerPoint{30, 40}));
        EXPECT_EQ(Layer(0).getSize(), (vcapture::LayerSize{200, 150}));
        EXPECT_TRUE(Layer(0).isVisible());
        EXPECT_FALSE(Source(0)->isPaused());

        SourceDesc read;
        read.id = c.id;
        read.kind = c.kind;
        read.name = "unchanged";
        Command(CMD_GET_LAYER_GEOMETRY, &read);
        // The layer is 200 wide, so a width of 0 means the get left the record alone.
        EXPECT_EQ(read.width, 0);
        Command(CMD_GET_SOURCE_NAME, &read);
        EXPECT_EQ(read.name, c.named ? "Logo" : "unchanged");
        read.name = "Renamed";
        Command(CMD_SET_SOURCE_NAME, &read);
        EXPECT_STREQ(Source(0)->getName(), c.named ? "Renamed" : "Logo");
        // The first case really renames the source. Without this the next ones, which expect to
        // find Logo untouched, would fail.
        Source(0)->setName("Logo");
    }
}

// The picture's proportions are not kept: 64 by 48 is stretched to the canvas's full 1920 by 1080.
// The place is also written to the record, so the caller needs no second command to learn it.
TEST_F(LayerCommandsFixture, FitFillsTheCanvasAndAnswersThePlace) {
    Canvas().setSize({1920, 1080});
    SourceDesc record = Picture("Logo");
    Command(CMD_FIT_LAYER_TO_CANVAS, &record);
    EXPECT_TRUE(Layer(0).getPosition() == (vcapture::LayerPoint{0, 0}));
    EXPECT_EQ(Layer(0).getSize(), (vcapture::LayerSize{1920, 1080}));
    EXPECT_EQ(record.x, 0);
    EXPECT_EQ(record.y, 0);
    EXPECT_EQ(record.width, 1920);
    EXPECT_EQ(record.height, 1080);
}

TEST_F(LayerCommandsFixture, VisibilityFollowsTheRecordAndPausesThePluginsSource) {
    LoadPlugins();
    SourceDesc record;
    record.kind = kSourceImagePlugin;
    record.name = "Test plugin";
    record.properties["external_id"] = {"test-plugin-id"};
    Action(ACTION_ADD_PLUGIN_SOURCE, &record);
    ASSERT_EQ(ActiveContext().getSources()->size(), 1);
    // Hiding comes first, and the journal check below relies on that order.
    for (bool visible : {false, true}) {
        record.visible = visible;
        Command(CMD_SET_LAYER_VISIBLE, &record);
        EXPECT_EQ(Layer(0).isVisible(), visible);
        EXPECT_EQ(Source(0)->isVisible(), visible);
        SourceDesc read = record;
        // The record starts with the wrong answer, so the check passes only if the get writes the
        // value.
        read.visible = !visible;
        Command(CMD_GET_LAYER_VISIBLE, &read);
        EXPECT_EQ(read.visible, visible);
    }
    // The last number is 1 for pausing and 0 for resuming. Both plug-ins are told, not just the
    // one whose source it is.
    const std::string hide = "pauseSource " + record.id + " 1", show = "pauseSource " + record.id + " 0";
    EXPECT_EQ(Calls("pauseSource"),
              (std::vector<std::string>{hide + " Test plugin", hide + " Web", show + " Test plugin", show + " Web"}));
}

TEST_F(LayerCommandsFixture, MediaPositionIsAVideoFilesOnlyAndStaysWithinItsLength) {
    const SourceDesc video = Video(kvtest::MediaFile::kLongPattern);
    ASSERT_EQ(ActiveContext().getSources()->size(), 1);
    auto* file = dynamic_cast<vcapture::IVideoFileSource*>(Source(0));
    ASSERT_NE(file, nullptr);
    // The length is not there at once after adding the file, and the positions below are worked
    // out from it.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return file->getLength() > 0; }));

    SourceDesc read = video;
    read.mediaDuration = read.mediaPosition = 77;
    Command(CMD_GET_MEDIA_POSITION, &read);
    EXPECT_EQ(read.mediaDuration, file->getLength());
    EXPECT_NEAR(read.mediaDuration, 10000, 100);
    // The file may be playing meanwhile, so the position is only bounded. With a length near
    // 10000, 5000 separates a file still near its start from one moved to 8000 or to the end.
    EXPECT_LT(read.mediaPosition, 5000);

    SourceDesc beyond = video;
    // One past the end is refused rather than cut down to the length; a cut would put the file
    // near 10000 and fail the check below.
    beyond.mediaPosition = file->getLength() + 1;
    Command(CMD_SET_MEDIA_POSITION, &beyond);
    SourceDesc otherKind = video;
    otherKind.mediaPosition = 8000;
    otherKind.kind = kSourceImages;
    Command(CMD_SET_MEDIA_POSITION, &otherKind);
    EXPECT_LT(file->getPosition(), 5000) << "neither the position beyond the end nor another kind moved it";

    SourceDesc within = video;
    within.mediaPosition = 8000;
    Command(CMD_SET_MEDIA_POSITION, &within);
    // The move may take a moment, hence the wait, and may land a little early, hence 7900 for
    // 8000.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return file->getPosition() >= 7900; }));

    // For another kind the get does not leave the record as it was: it writes zeros over both 77s.
    otherKind.mediaDuration = otherKind.mediaPosition = 77;
    Command(CMD_GET_MEDIA_POSITION, &otherKind);
    EXPECT_EQ(otherKind.mediaDuration, 0);
    EXPECT_EQ(otherKind.mediaPosition, 0);
}

TEST_F(LayerCommandsFixture, PlaybackFlagsPauseLoopAndStartAStoppedVideoFile) {
    const SourceDesc video = Video();
    ASSERT_EQ(ActiveContext().getSources()->size(), 1);
    auto* file = dynamic_cast<vcapture::IVideoFileSource*>(Source(0));
    ASSERT_NE(file, nullptr);
    // Stopped by hand, so that only the command can account for the file running again.
    file->stop();
    ASSERT_FALSE(file->isRunning());

    SourceDesc set = video;
    set.flags = kSourceFlagLoop | kSourceFlagRestoring;
    Command(CMD_SET_PLAYBACK_FLAGS, &set);
    EXPECT_TRUE(file->isRunning()) << "neither paused nor running: started";
    EXPECT_TRUE(file->getLoop());

    SourceDesc read = video;
    // The get replaces the paused, loop and running bits by the source's state but carries the
    // restoring bit over from the record. Paused therefore vanishes here, while restoring stays.
    read.flags = kSourceFlagPaused | kSourceFlagRestoring;
    Command(CMD_GET_PLAYBACK_FLAGS, &read);
    EXPECT_EQ(read.flags, kSourceFlagLoop | kSourceFlagRunning | kSourceFlagRestoring);

    // The flags are taken as a whole: leaving the loop bit out switches looping off.
    set.flags = kSourceFlagPaused;
    Command(CMD_SET_PLAYBACK_FLAGS, &set);
    EXPECT_TRUE(file->isPaused());
    EXPECT_FALSE(file->getLoop());
    Command(CMD_GET_PLAYBACK_FLAGS, &read);
    // Only the two bits set above are compared; the record still carries the restoring bit from
    // the earlier read.
    EXPECT_EQ(read.flags & (kSourceFlagPaused | kSourceFlagLoop), kSourceFlagPaused);
}

// The sound track of a video file sits in the audio context, apart from the scene's sources. Its
// record therefore comes from the scene's audio list, and the command finds the track by name,
// track number and kind together.
TEST_F(LayerCommandsFixture, PlaybackFlagsReachTheSoundTrackByNameTrackAndKind) {
    Video();
    ASSERT_EQ(Audio().getSources()->size(), 1);
    acapture::ICaptureSource* track = Audio().getSources()->at(0);
    std::vector<SourceDesc> tracks;
    app->ListSceneAudio(tracks, nullptr);
    ASSERT_EQ(tracks.size(), 1u);
    const SourceDesc listed = tracks[0];
    ASSERT_EQ(listed.kind, kSourceMediaAudio);

    SourceDesc mute = listed;
    mute.flags = kSourceFlagPaused;
    Command(CMD_SET_PLAYBACK_FLAGS, &mute);
    EXPECT_TRUE(track->isPaused());
    SourceDesc read = listed;
    Command(CMD_GET_PLAYBACK_FLAGS, &read);
    EXPECT_EQ(read.flags, kSourceFlagPaused);

    // Three copies of the right record, each spoiled in one field below, so that a failure names
    // the field that was not compared.
    struct Case {
        const char* name;
        SourceDesc record;
    } cases[] = {{"another track", listed}, {"another name", listed}, {"another kind", listed}};
    cases[0].record.sourceNumber += 1;
    cases[1].record.name = "Other";
    cases[2].record.kind = kSourceAudioFile;
    for (Case& c : cases) {
        // Zero would resume the track if the record matched, so a track that stays paused was not
        // found.
        c.record.flags = 0;
        Command(CMD_SET_PLAYBACK_FLAGS, &c.record);
        EXPECT_TRUE(track->isPaused()) << c.name;
    }
    // The unspoiled record with the same zero does resume it, which gives the three refusals above
    // their meaning.
    mute.flags = 0;
    Command(CMD_SET_PLAYBACK_FLAGS, &mute);
    EXPECT_FALSE(track->isPaused());
}

TEST_F(LayerCommandsFixture, ATextAndItsFormatGoBothWays) {
    SourceDesc record = Text("Live");
    SourceDesc read;
    read.id = record.id;
    read.kind = kSourceText;
    Command(CMD_GET_TEXT_SOURCE, &read);
    EXPECT_EQ(read.text, "Live");
    EXPECT_EQ(read.format.face, "Liberation Sans");
    EXPECT_EQ(read.format.size, 30);

    // Changing the record just read keeps the rest of the format, such as the face, as the source
    // had it.
    read.text = "Back soon";
    read.format.size = 44;
    Command(CMD_SET_TEXT_SOURCE, &read);
    auto* text = dynamic_cast<vcapture::ITextSource*>(Source(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "Back soon");
    EXPECT_EQ(text->getFormat().size, 44);

    // A picture's record is ignored both ways: the set does not reach the caption, and the get
    // does not touch the record's text.
    SourceDesc picture = Picture("Logo");
    picture.text = "not a text";
    Command(CMD_SET_TEXT_SOURCE, &picture);
    Command(CMD_GET_TEXT_SOURCE, &picture);
    EXPECT_EQ(picture.text, "not a text");
    EXPECT_EQ(text->getText(), "Back soon");
}

}  // namespace
