// The user's work through a save and a restart of the core on real sources: the mixer levels set
// on the mixer rows and the effects of a picture layer come back as they were left, and a file
// from before levels were kept comes back at the default level, not muted.
#include <filesystem>
#include <fstream>

#include "added_by_action.h"
#include "app_fixture.h"
#include "base/effect_param_desc.h"
#include "base/protocol/codes.h"
#include "base/registry.h"
#include "stand_in_kinds.h"

using namespace kestrava;

namespace {

struct RestoredWorkFixture : kvtest::StandInKinds, kvtest::AppFixture {
    RestoredWorkFixture() { audio->SetDevices({{"Desk Mic", "alsa_input.desk"}, {"Headset", "alsa_input.headset"}}); }

    // The core made anew on the same home reopens the last project, as at a start.
    void Restart(const std::string& project) {
        WriteRegistryString(kRegLastProject, project);
        view.SetActionHandler(nullptr, nullptr);
        view.SetCommandHandler(nullptr, nullptr);
        app.reset();
        app = std::make_unique<CKestrava>(appView, AppServices{}, clock);
        view.SetActionHandler(&CApp::OnAction, app.get());
        view.SetCommandHandler(&CApp::OnCommand, app.get());
        app->SetupWorkspace();
    }
    // The active scene's audio rows, as the mixer lists them.
    std::vector<SourceDesc> Tracks() {
        std::vector<SourceDesc> tracks;
        app->ListSceneAudio(tracks, nullptr);
        return tracks;
    }
    void SetLevel(SourceDesc track, float volume) {
        track.volume = volume;
        Command(CMD_SET_TRACK_VOLUME, &track);
    }
    float Level(SourceDesc track) {
        Command(CMD_GET_TRACK_VOLUME, &track);
        return track.volume;
    }
    std::vector<EffectParamDesc> LayerEffects(const SourceDesc& layer) {
        std::vector<EffectParamDesc> effects;
        LayerEffectRequest request;
        request.source = &layer;
        request.list = &effects;
        Command(CMD_LIST_LAYER_EFFECTS, &request);
        return effects;
    }
};

}  // namespace

TEST_F(RestoredWorkFixture, MixerLevelsAndLayerEffectsComeBackAfterARestart) {
    for (const char* name : {"Desk Mic", "Headset"}) {
        SourceDesc input;
        input.kind = kSourceMicrophone;
        input.name = name;
        input.path = std::string("alsa_input.") + (name[0] == 'D' ? "desk" : "headset");
        ASSERT_NE(app->AddAudioInput(input, nullptr), nullptr);
    }
    std::vector<SourceDesc> tracks = Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    SetLevel(tracks[0], 0.4f);
    SetLevel(tracks[1], 0.0f);  // the slider at its left end
    SourceDesc picture = kvtest::AddPictureByAction(*this, "Logo");
    EffectParamDesc flip;
    flip.name = "Flip";
    flip.enabled = 1;
    LayerEffectRequest request;
    request.source = &picture;
    request.effect = &flip;
    Command(CMD_APPLY_LAYER_EFFECT, &request);
    const std::string file = (home.Root() / "work.xml").string();
    ASSERT_TRUE(Project().Save(false, file));

    Restart(file);
    tracks = Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FLOAT_EQ(Level(tracks[0]), 0.4f);
    EXPECT_FLOAT_EQ(Level(tracks[1]), 0.0f);
    const std::vector<EffectParamDesc> effects = LayerEffects(picture);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].name, "Flip");
    EXPECT_EQ(effects[0].enabled, 1);
    EXPECT_EQ(effects[1].name, "Mirror");
    EXPECT_EQ(effects[1].enabled, 0);
}

TEST_F(RestoredWorkFixture, AFileFromBeforeLevelsWereKeptComesBackAtTheDefaultLevel) {
    const std::filesystem::path file = home.Root() / "before.xml";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"Before\" ver=\"1.4\">"
                           "<scenes><scene name=\"S\"><vcontext active=\"1\"><canvas fps=\"30.00\"></canvas></vcontext>"
                           "<acontext><sources><source name=\"Desk Mic\" volume=\"0\" type=\"16384\">"
                           "<mike path=\"alsa_input.desk\" id=\"0\"></mike></source></sources></acontext>"
                           "</scene></scenes></project>\n";
    Restart(file.string());
    const std::vector<SourceDesc> tracks = Tracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_FLOAT_EQ(Level(tracks[0]), 1.0f);
    SourceDesc track = tracks[0];
    EXPECT_EQ(Command(CMD_IS_TRACK_MUTED, &track), 0);
}
