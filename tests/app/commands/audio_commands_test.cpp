// The audio commands through ui::CView into the real audio contexts and mixers of the project's
// scenes; the fake sound server lists the devices (the private server's test is
// audio_commands_pulse_test.cpp).
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "audio/audio_context.h"
#include "base/protocol/codes.h"

using namespace kestrava;

namespace {

// Sends audio requests through the view and checks each result in up to three places: the record
// the command writes back, the active scene's mixer or source list, and the log or message boxes.
// Input and Track build the two sorts of record, one describing a device or file to add, the other
// naming a mixer track with a volume and flags. Listed and Inputs read the state back through
// commands as well. The two fake devices and the log position are set before each test body, so a
// test that needs other devices replaces them itself.
struct AudioCommandsFixture : kvtest::AppFixture {
    AudioCommandsFixture() {
        audio->SetDevices({{"Desk Mic", "alsa_input.desk"}, {"Headset", "alsa_input.headset"}});
        logStart = kvtest::LogText().size();
    }
    acapture::CAMixer& Mixer() { return *Project().GetActiveScene()->audioContext->getMixer(); }
    std::vector<SourceDesc> Listed() {
        // Starting with three blank entries shows that the command replaces the list's content
        // rather than appending to it.
        std::vector<SourceDesc> list(3);  // emptied by the command
        EXPECT_EQ(Command(CMD_LIST_SCENE_AUDIO, &list), 1);
        return list;
    }
    std::vector<SourceDesc> Inputs() {
        std::vector<SourceDesc> list(3);
        EXPECT_EQ(Command(CMD_ENUM_AUDIO_INPUTS, &list), 1);
        return list;
    }
    // The name is derived from the path, so records with different paths also differ in name.
    SourceDesc Input(int32_t kind, const std::string& path, const std::string& id = "") {
        SourceDesc record;
        record.kind = kind;
        record.name = "Input " + path;
        record.path = path;
        record.id = id;
        return record;
    }
    // The track id travels in sourceNumber. With flags left at 0 the same record asks the mute
    // command for an unmute.
    SourceDesc Track(int32_t track, float volume, uint32_t flags = 0) {
        SourceDesc record;
        record.sourceNumber = track;
        record.volume = volume;
        record.flags = flags;
        return record;
    }

    // Log size at the start of the test, passed to LogCount so that lines logged earlier are not
    // counted.
    size_t logStart = 0;
};

TEST_F(AudioCommandsFixture, InputsAreListedWithTheirServerNamesAndOnlyTheFirstCallIsLogged) {
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const std::vector<SourceDesc> inputs = Inputs();
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[1].kind, kSourceMicrophone);
        // A listed device belongs to no scene yet and has -1 here; once added, zOrder is its index
        // in the scene's list.
        EXPECT_EQ(inputs[1].zOrder, -1);
        EXPECT_EQ(inputs[1].name, "Headset");
        // The id is the device's position as text, while the path carries the server's name for
        // it.
        EXPECT_EQ(inputs[1].id, "1");
        EXPECT_EQ(inputs[1].path, "alsa_input.headset");
        EXPECT_EQ(inputs[1].volume, 1.0f);
    }
    // The count spans both calls, so 1 means that the second call listed the devices without
    // logging them again.
    EXPECT_EQ(kvtest::LogCount("Enumerating audio inputs", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("  0: Desk Mic {alsa_input.desk}", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("  1: Headset {alsa_input.headset}", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("No audio inputs found", logStart), 0);
}

TEST_F(AudioCommandsFixture, WithoutInputsTheFirstCallSaysSo) {
    // Replaces the two devices the fixture's constructor set.
    audio->SetDevices({});
    EXPECT_TRUE(Inputs().empty());
    EXPECT_TRUE(Inputs().empty());
    EXPECT_EQ(kvtest::LogCount("No audio inputs found", logStart), 1);
}

// Adding an input the scene has gives the source it has: the same device name or file path in
// any letter case, and system audio whatever the record says.
TEST_F(AudioCommandsFixture, AnInputTheSceneHasIsNotAddedTwice) {
    const std::vector<SourceDesc> inputs = Inputs();
    SourceDesc desk = inputs[0];
    SourceDesc deskAgain = inputs[0];
    // The path differs from the desk microphone's in letter case alone, and the id is the
    // headset's position. The record must still match the desk microphone, which shows that the
    // path decides and not the id.
    deskAgain.path = "ALSA_INPUT.Desk";
    deskAgain.id = "1";
    SourceDesc system = Input(kSourceSystemAudio, "");
    SourceDesc systemAgain = Input(kSourceSystemAudio, "whatever");
    const std::filesystem::path song = home.Root() / "Song.wav";
    // The file has to exist, since a missing one brings up an error box and this test ends by
    // expecting none.
    std::ofstream(song) << "";
    SourceDesc file = Input(kSourceAudioFile, song.string());
    std::string upper = song.string();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SourceDesc fileAgain = Input(kSourceAudioFile, upper);
    SourceDesc headset = inputs[1];
    // Seven adds, three of them repeats, leave 7 - 3 = 4 sources in the order of their first add.
    // A repeat answers 0 just as a new source does, so the list is what tells them apart.
    for (SourceDesc* record : {&desk, &deskAgain, &system, &systemAgain, &file, &fileAgain, &headset})
        EXPECT_EQ(Action(ACTION_ADD_AUDIO_INPUT, record), 0);

    const std::vector<SourceDesc> listed = Listed();
    ASSERT_EQ(listed.size(), 4u);
    acapture::CAudioSources& sources = *Project().GetActiveScene()->audioContext->getSources();
    struct Want {
        int32_t kind;
        const char* id;
        const char* path;
    } wants[] = {{kSourceMicrophone, "0", "alsa_input.desk"},
                 {kSourceSystemAudio, "", ""},
                 {kSourceAudioFile, "", song.c_str()},
                 {kSourceMicrophone, "1", "alsa_input.headset"}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i].zOrder, i);
        EXPECT_EQ(listed[i].kind, wants[i].kind);
        // The listed number is the track id of the source at the same index, the id that the mute
        // and volume commands take.
        EXPECT_EQ(listed[i].sourceNumber, sources.at(i)->getTrackId());
        EXPECT_EQ(listed[i].id, wants[i].id);
        EXPECT_EQ(listed[i].path, wants[i].path);
    }
    EXPECT_EQ(listed[0].name, "Desk Mic");
    // Both microphones capture their own device.
    kvtest::WaitUntil([&] { return audio->OpenCaptures() == 2; }, std::chrono::seconds(5));
    // The wait above does not check its own result, so this line decides. Two captures for three
    // microphone adds show that the repeated desk microphone opened none of its own.
    EXPECT_EQ(audio->OpenCaptures(), 2u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The user picked a device that was unplugged meanwhile; its old position now names another.
TEST_F(AudioCommandsFixture, AnInputThatVanishedSinceTheListIsAddedButOpensNoOtherDevice) {
    // This record holds id "0" and the desk's path. After the next line position 0 is the headset,
    // so opening by id would capture the wrong device.
    const SourceDesc desk = Inputs()[0];
    audio->SetDevices({{"Headset", "alsa_input.headset"}});
    SourceDesc record = desk;
    EXPECT_EQ(Action(ACTION_ADD_AUDIO_INPUT, &record), 0);
    ASSERT_EQ(Listed().size(), 1u);
    // There is no event to wait for when nothing should happen, so a wrong capture gets 100 ms to
    // show itself before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(audio->OpenCaptures(), 0u) << "the headset was opened in the desk microphone's place";
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AudioCommandsFixture, NamesAndPathsOfAnyLengthAreKeptWhole) {
    // The lengths differ, so each path is new to the scene and none is taken for a repeat,
    // although all four records share the id "0". That gives the four entries expected at the end.
    for (size_t length : {0u, 1u, 4096u, 100000u}) {
        SCOPED_TRACE(length);
        SourceDesc record = Input(kSourceMicrophone, std::string(length, 'p'), "0");
        record.name = std::string(length, 'n');
        EXPECT_EQ(Action(ACTION_ADD_AUDIO_INPUT, &record), 0);
        const std::vector<SourceDesc> listed = Listed();
        ASSERT_FALSE(listed.empty());
        // A new source goes to the end of the list, so back() is the one just added.
        EXPECT_EQ(listed.back().name, record.name);
        EXPECT_EQ(listed.back().path, record.path);
    }
    EXPECT_EQ(Listed().size(), 4u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A source that cannot start is reported by the add operation and stays in the scene's list,
// where the user can delete it.
TEST_F(AudioCommandsFixture, AnAudioFileThatIsMissingIsReportedInABoxAndLogged) {
    SourceDesc record = Input(kSourceAudioFile, (home.Root() / "gone.mp3").string());
    // The action answers 0 even though the source cannot start; the failure shows in the box and
    // the log instead.
    EXPECT_EQ(Action(ACTION_ADD_AUDIO_INPUT, &record), 0);
    const std::string reason = "Can't find audio file: \"" + record.path + "\"";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].text, reason);
    EXPECT_EQ(kvtest::LogCount("Exception: " + reason, logStart), 1);
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(AudioCommandsFixture, AKindThatIsNoAudioKindAddsNothing) {
    // The casts give the braced list a single element type, which the range-for needs in order to
    // deduce it.
    for (int32_t kind : {int32_t{kSourceNone}, int32_t{kSourceMonitor}, int32_t{kSourcePlaylist}, 99, -1}) {
        // The answer is 0 here too, as for a successful add, so the empty list below is the real
        // check.
        SourceDesc record = Input(kind, "/x");
        EXPECT_EQ(Action(ACTION_ADD_AUDIO_INPUT, &record), 0) << kind;
    }
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Follows one track through mute, second mute and unmute. The mixer goes 0.5, 0, 0 and then 0.7,
// while the kept volume goes from 0.5 to 0.7 and is what the volume command reports during the
// mute.
TEST_F(AudioCommandsFixture, MuteKeepsTheVolumeTheUserInterfacePassedForTheUnmute) {
    constexpr int32_t kTrack = 0x4007;
    Mixer().setVolume(kTrack, 0.5f);
    SourceDesc mute = Track(kTrack, 0.5f, kSourceFlagMuted);
    EXPECT_EQ(Command(CMD_SET_TRACK_MUTE, &mute), 1);
    EXPECT_EQ(Mixer().getVolume(kTrack), 0.0f);
    // No track has a volume of -1, so a command that failed to write the record would be noticed.
    SourceDesc probe = Track(kTrack, -1.0f);
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &probe), 1);
    EXPECT_EQ(Command(CMD_GET_TRACK_VOLUME, &probe), 1);
    EXPECT_EQ(probe.volume, 0.5f) << "a muted track reads as the volume it comes back to";

    // A second mute replaces the kept volume.
    SourceDesc muteAgain = Track(kTrack, 0.7f, kSourceFlagMuted);
    Command(CMD_SET_TRACK_MUTE, &muteAgain);
    // The 0 passed in is not applied: the unmute writes the kept 0.7 to both the record and the
    // mixer.
    SourceDesc unmute = Track(kTrack, 0.0f);
    EXPECT_EQ(Command(CMD_SET_TRACK_MUTE, &unmute), 1);
    EXPECT_EQ(unmute.volume, 0.7f);
    EXPECT_EQ(Mixer().getVolume(kTrack), 0.7f);
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &probe), 0);
    EXPECT_EQ(Command(CMD_GET_TRACK_VOLUME, &probe), 1);
    EXPECT_EQ(probe.volume, 0.7f);
}

TEST_F(AudioCommandsFixture, TracksNeverMutedHereUnmuteToOneAndReadZeroWhileSilent) {
    // No mute came before, so no volume is kept for this track. The result is 1, not the 0.3 in
    // the record.
    SourceDesc unmute = Track(0x4001, 0.3f);
    Command(CMD_SET_TRACK_MUTE, &unmute);
    EXPECT_EQ(unmute.volume, 1.0f);
    EXPECT_EQ(Mixer().getVolume(0x4001), 1.0f);

    Mixer().setVolume(0x4002, 0.0f);  // silenced without the mute command
    SourceDesc probe = Track(0x4002, 0.9f);
    // A mixer volume of 0 counts as muted however it came about, but with no kept volume to report
    // the next command reads 0.
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &probe), 1);
    Command(CMD_GET_TRACK_VOLUME, &probe);
    EXPECT_EQ(probe.volume, 0.0f);

    // A track the mixer has never heard of plays unchanged.
    SourceDesc unknown = Track(0x4fff, 0.2f);
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &unknown), 0);
    Command(CMD_GET_TRACK_VOLUME, &unknown);
    EXPECT_EQ(unknown.volume, 1.0f);
}

// Only a mute silences a track: the slider's bottom end keeps a trace of sound.
TEST_F(AudioCommandsFixture, SettingAVolumeOfZeroSetsATenthOfAPercentInTheMixerAndTheRecord) {
    // An exact zero of either sign becomes 0.001. The 0.0005 row passes through although it is
    // smaller, so this is a replacement of zero and not a lower limit, and 1.5 shows that values
    // above 1 are not cut.
    struct Case {
        float in, out;
    } cases[] = {{0.0f, 0.001f}, {-0.0f, 0.001f}, {0.0005f, 0.0005f}, {1.0f, 1.0f}, {1.5f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        SourceDesc record = Track(0x4003, c.in);
        EXPECT_EQ(Command(CMD_SET_TRACK_VOLUME, &record), 1);
        EXPECT_EQ(record.volume, c.out);
        EXPECT_EQ(Mixer().getVolume(0x4003), c.out);
    }
}

TEST_F(AudioCommandsFixture, TrackCommandsWithoutAnActiveSceneLeaveTheRecord) {
    // An index past the project's scenes leaves it without an active one.
    Project().activeSceneIndex = 5;
    SourceDesc record = Track(0x4000, 0.4f);
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &record), 0);
    for (uint32_t code : {CMD_SET_TRACK_MUTE, CMD_GET_TRACK_VOLUME}) {
        // The answer is 1 as it is with a scene, so the unchanged 0.4 is what shows that nothing
        // was done.
        EXPECT_EQ(Command(code, &record), 1) << code;
        EXPECT_EQ(record.volume, 0.4f) << code;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AudioCommandsFixture, GlobalMuteIsEveryScenesMuteAll) {
    Project().AddScene(nullptr);
    Project().AddScene(nullptr);
    EXPECT_EQ(Command(CMD_GET_GLOBAL_MUTE, nullptr), 0);
    // The record for this command is a plain int32_t, not a SourceDesc.
    int32_t on = 1;
    EXPECT_EQ(Command(CMD_SET_GLOBAL_MUTE, &on), 1);
    for (const auto& scene : Project().scenes) EXPECT_TRUE(scene->audioContext->getMixer()->isMuteAll());
    EXPECT_EQ(Command(CMD_GET_GLOBAL_MUTE, nullptr), 1);
    // One of three not muted: not muted as a whole.
    Project().scenes[1]->audioContext->getMixer()->setMuteAll(false);
    // The answer is worked out from the mixers as they are now, so a change made directly on one
    // scene counts, not just the last global command.
    EXPECT_EQ(Command(CMD_GET_GLOBAL_MUTE, nullptr), 0);
    int32_t off = 0;
    Command(CMD_SET_GLOBAL_MUTE, &off);
    for (const auto& scene : Project().scenes) EXPECT_FALSE(scene->audioContext->getMixer()->isMuteAll());
}

// A scene's mixer may be freed and another made at its address: the kept volumes must not
// pass from one to the other.
TEST_F(AudioCommandsFixture, KeptVolumesGoWithTheirScene) {
    constexpr int32_t kTrack = 0x4009;
    // Repeated because a freed address is reused only by chance; more rounds make it likelier that
    // a new mixer lands on an old one's address.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        SourceDesc mute = Track(kTrack, 0.25f, kSourceFlagMuted);
        Command(CMD_SET_TRACK_MUTE, &mute);
        Project().Reset();
        SourceDesc unmute = Track(kTrack, 0.0f);
        Command(CMD_SET_TRACK_MUTE, &unmute);
        // A volume carried over would give 0.25. The value 1 also shows that the reset project has
        // an active scene, since without one the record would keep its 0.
        EXPECT_EQ(unmute.volume, 1.0f);
    }
}

}  // namespace
