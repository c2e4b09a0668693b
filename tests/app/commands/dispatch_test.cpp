// Every action and command code through ui::CView into the application object's handlers: which
// codes have a handler, what each answers, which mark the project changed, and how failures and
// missing records are met.
#include "app/commands/dispatch.h"

#include <array>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "app_fixture.h"
#include "audio/audio_context.h"
#include "base/app_folders.h"
#include "base/effect_param_desc.h"
#include "base/fit_inside.h"
#include "base/notifier_layout_query.h"
#include "base/option_entry.h"
#include "base/preview_picture.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/registry.h"
#include "base/scene_sources_query.h"
#include "base/scene_thumbnail_request.h"
#include "base/source_preview_desc.h"
#include "broadcast/chat/chat_client.h"
#include "broadcast/preset_store.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "video/compositor/source_registry.h"

using namespace kestrava;
using kvtest::AppFixture;

namespace {

const std::set<uint32_t> kRegisteredActions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
const std::set<uint32_t> kRegisteredCommands{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                             39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                                             58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
                                             77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88};
const std::set<uint32_t> kMarkingActions{2, 3, 5, 6, 7, 9, 11, 12, 13, 17, 18, 19};
// Command 17 marks the project itself, once per canvas it resizes (OptionsCommands tests).
const std::set<uint32_t> kMarkingCommands{4,  19, 20, 22, 23, 24, 25, 27, 29, 31, 33, 36,
                                          37, 41, 47, 48, 50, 51, 55, 61, 63, 67, 68, 71, 88};

// Test sources stand in for webcams, windows and monitors: the table is about dispatch. The
// broadcaster command 56 makes paces on the real clock, so only Advance moves the test's time
// and the quiet time after each autosave is exact.
struct DispatchFixture : AppFixture {
    DispatchFixture() : AppFixture(kvtest::RealClockStreamerServices()) {
        for (int32_t kind : {1, 4, 5}) old[kind] = vcapture::RegisterSourceCreator(kind, creators[kind]);
    }
    ~DispatchFixture() override {
        for (const auto& [kind, creator] : old) vcapture::RegisterSourceCreator(kind, creator);
    }
    // Whether the last request marked the project: the change flag, and with autosave on a timer.
    bool Marked() {
        const bool marked = Project().changed;
        if (app->Options().flags & CAppOptions::kAutosave) {
            EXPECT_EQ(timers.sets > setsBefore, marked);
        }
        Project().changed = false;
        setsBefore = timers.sets;
        return marked;
    }
    std::map<int32_t, vcapture::SourceCreator> creators{{1, &kvtest::CreateTestSource<1>},
                                                        {4, &kvtest::CreateTestSource<4>},
                                                        {5, &kvtest::CreateTestSource<5>}};
    std::map<int32_t, vcapture::SourceCreator> old;
    int setsBefore = 0;
};

TEST(DispatchTables, HandlersAndMarksAreTheListedCodes) {
    for (uint32_t code = 0; code <= 22; ++code) {
        EXPECT_EQ(HasActionHandler(code), kRegisteredActions.count(code) == 1) << "action " << code;
        EXPECT_EQ(ActionMarksProject(code), kMarkingActions.count(code) == 1) << "action " << code;
    }
    for (uint32_t code = 0; code <= 89; ++code) {
        EXPECT_EQ(HasCommandHandler(code), kRegisteredCommands.count(code) == 1) << "command " << code;
        EXPECT_EQ(CommandMarksProject(code), kMarkingCommands.count(code) == 1) << "command " << code;
    }
}

TEST_F(DispatchFixture, EveryCodeReachesItsHandlerWithItsResultAndMark) {
    Autosave(true);
    Project().channels.resize(2);
    Project().channels[0].displayName = "A";
    Project().channels[1].displayName = "B";
    NotifyProvider provider;
    provider.user = "viewer";
    Project().SetProviders({{3, provider}});
    const std::filesystem::path savedAs = home.Root() / "saved.kvp";

    WebcamInfo webcam;
    webcam.deviceId = "0";
    SourceDesc monitor;
    monitor.kind = kSourceMonitor;
    monitor.name = "Screen";
    SourceDesc window;
    window.kind = kSourceWindow;
    SourceDesc missingFile;
    missingFile.path = (home.Root() / "gone.png").string();
    SourceDesc address;
    address.path = "https://example.org/";
    SourceDesc text;
    text.kind = kSourceText;
    SourceDesc plugin;
    plugin.kind = kSourceImagePlugin;
    plugin.name = "Not loaded";
    uint8_t startingStreams = 7;
    PreviewWindowRef preview{"", 12345};
    int32_t recordingOff = 0;
    SourcePreviewDesc sourcePreview{12345, "Screen", "", kSourceMonitor};
    StreamEventMessage streamEvent;
    streamEvent.outputId = 3;
    streamEvent.state = kOutputOpened;
    int32_t stopChannel = 0;
    CProject* projectOut = nullptr;
    std::string saveAsPath = savedAs.string();
    int32_t answer = 0;
    std::vector<WebcamInfo> webcams(2);
    std::vector<SourceDesc> sceneSources(2);
    SceneSourcesQuery sourcesOfScene;
    SizeI canvasSize;
    NotifyProviderMap chat;
    NotifyProviderMap newChat{{5, provider}};
    newChat[5].user = "other";
    uint8_t streaming = 7;
    int32_t activeStreams = -1;
    int64_t streamSeconds = -1;
    int32_t channelCount = -1;
    ChannelQuery getChannel;
    getChannel.index = 1;
    ChannelQuery setChannel;
    setChannel.index = 0;
    setChannel.channel.displayName = "A2";
    StreamChannel added;
    added.displayName = "C";
    int32_t removeIndex = 2;
    ChannelStateChange stateThree{0, 3};
    ChannelState channelState;
    channelState.state = 9;
    std::string userFolder;
    int32_t monitorOn = 1;
    std::vector<EffectParamDesc> canvasEffects;
    EffectParamDesc effect;
    std::vector<EffectParamDesc> layerEffects(3);
    EffectParamDesc layerEffect;
    LayerEffectRequest listRequest{&monitor, &layerEffects, nullptr};
    LayerEffectRequest effectRequest{&monitor, nullptr, &layerEffect};
    CAppOptions* optionsOut = nullptr;
    SourceDesc systemAudio;
    systemAudio.kind = kSourceSystemAudio;
    systemAudio.name = "System Audio";
    std::vector<SourceDesc> sceneAudio(3);
    std::vector<SourceDesc> audioInputs(3);
    int32_t muteAll = 1;
    SourceDesc track;
    track.sourceNumber = 0x4000;
    track.volume = 0.0f;
    StreamPreset presetOut;
    StreamPreset presetIn;
    SizeI sameCanvasSize{1280, 720};
    // No source kinds in this program: no tip-notification overlay, so its commands do nothing.
    NotifierLayoutQuery notifierLayout;
    notifierLayout.width = 7;
    NotifierImageRequest notifierImage{"", savedAs.string()};
    OptionList options{{"autosave", ""}, {"canvas_res", ""}};
    OptionList noOptions;
    {
        CAutoLock lock(StreamPresetLock());
        presetIn = GetRestreamPreset();
    }

    std::vector<PluginSourceEntry> pluginEntries(2);
    std::vector<WebcamInfo> sceneWebcams(2);
    SourceDesc unknownSource;
    unknownSource.kind = kSourceMonitor;
    unknownSource.id = "no-such-source";
    int32_t firstScene = 0;
    int32_t secondScene = 1;
    std::vector<SourceDesc> recentPages(2);
    std::vector<SourceDesc> recentCameras(2);
    PreviewPicture stillPicture;
    std::array<double, 2> previewScale{9.0, 9.0};
    SceneThumbnailRequest thumbnail;
    thumbnail.sceneId = "not-a-scene-id";
    thumbnail.path = "left over";
    struct Case {
        void* record;
        int64_t result;
        std::function<void()> check;
    };
    const std::map<uint32_t, Case> actions{
        {ACTION_QUIT, {nullptr, 0, [&] { EXPECT_EQ(ReadRegistryString(kRegLastProject), Project().GetPath()); }}},
        // No webcam code in this program: nothing is added.
        {ACTION_ADD_WEBCAM, {&webcam, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 0); }}},
        {ACTION_ADD_MONITOR, {&monitor, 0, [&] {
             ASSERT_EQ(ActiveContext().getSources()->size(), 1);
             EXPECT_EQ(monitor.id, ActiveContext().getSources()->at(0)->getId());
             EXPECT_FALSE(monitor.id.empty());
         }}},
        {ACTION_ADD_WINDOW, {&window, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        // No such file or plug-in, and no picture, video, text, page or camera code in this
        // program: nothing is added.
        {ACTION_ADD_IMAGES, {&missingFile, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_ADD_VIDEO_FILE, {&missingFile, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_ADD_TEXT, {&text, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_ADD_PLUGIN_SOURCE, {&plugin, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_ADD_URL, {&address, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_ADD_IPCAM, {&address, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        // No user interface: the window has no sink, and no renderer is kept.
        {ACTION_ADD_AUDIO_INPUT, {&systemAudio, 0, [&] {
             EXPECT_EQ(Project().GetActiveScene()->audioContext->getSources()->size(), 1);
         }}},
        {ACTION_ATTACH_PREVIEW_WINDOW, {&preview, 0, [&] { EXPECT_EQ(ActiveContext().getRenderers()->size(), 0); }}},
        {ACTION_DETACH_PREVIEW_WINDOW, {&preview, 0, [&] { EXPECT_EQ(ActiveContext().getRenderers()->size(), 0); }}},
        // Neither channel has an address: the refusal box, no starter.
        {ACTION_START_STREAMS, {nullptr, 0, [&] {
             ASSERT_EQ(boxes.Boxes().size(), 1u);
             EXPECT_EQ(boxes.Boxes()[0].text, "No active streams found. Nothing to do.");
             EXPECT_FALSE(app->IsStartingStreams());
         }}},
        {ACTION_IS_STARTING_STREAMS, {&startingStreams, 0, [&] { EXPECT_EQ(startingStreams, 0); }}},
        // No broadcaster: nothing to stop.
        {ACTION_STOP_STREAMS, {nullptr, 0, nullptr}},
        // A second scene, deleted again while active: the monitor's scene is active once more.
        {ACTION_ADD_SCENE, {nullptr, 0, [&] {
             ASSERT_EQ(Project().scenes.size(), 2u);
             EXPECT_EQ(Project().GetActiveSceneIndex(), 1);
         }}},
        {ACTION_DELETE_SCENE, {&secondScene, 0, [&] {
             ASSERT_EQ(Project().scenes.size(), 1u);
             EXPECT_EQ(Project().GetActiveSceneIndex(), 0);
         }}},
        {ACTION_ACTIVATE_SCENE, {&firstScene, 0, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {ACTION_TAKE_SNAPSHOT, {nullptr, 0, [&] { EXPECT_TRUE(Canvas().snapshotPending()); }}},
        // No broadcaster: the event is dropped.
        {ACTION_STREAM_EVENT, {&streamEvent, 0, [&] { EXPECT_EQ(Project().channels[0].streamIndex, -1); }}},
    };
    const std::map<uint32_t, Case> commands{
        {CMD_GET_PROJECT, {&projectOut, 1, [&] { EXPECT_EQ(projectOut, &Project()); }}},
        {CMD_SAVE_PROJECT, {nullptr, 1, [&] { EXPECT_EQ(Project().lastSaveTime, clock.TickMs()); }}},
        {CMD_SAVE_PROJECT_AS, {&saveAsPath, 1, [&] {
             EXPECT_TRUE(std::filesystem::exists(savedAs));
             EXPECT_EQ(Project().GetPath(), saveAsPath);
             EXPECT_EQ(appView.projectNotices, 1);
         }}},
        // The file command 3 saved is the open one: nothing happens.
        {CMD_OPEN_PROJECT, {&saveAsPath, 1, [&] {
             EXPECT_EQ(appView.projectNotices, 1);
             EXPECT_EQ(Project().GetPath(), saveAsPath);
         }}},
        {CMD_PROJECT_CHANGED, {nullptr, 1, nullptr}},
        {CMD_CONFIRM_SAVE_CHANGES, {&answer, 1, [&] { EXPECT_EQ(answer, platform::ui::IDNO); }}},
        {CMD_ENUM_WEBCAMS, {&webcams, 1, [&] { EXPECT_TRUE(webcams.empty()); }}},
        {CMD_ENUM_PLUGIN_SOURCES, {&pluginEntries, 1, [&] { EXPECT_TRUE(pluginEntries.empty()); }}},
        {CMD_LIST_SCENE_WEBCAMS, {&sceneWebcams, 1, [&] { EXPECT_TRUE(sceneWebcams.empty()); }}},
        {CMD_REOPEN_WEBCAM, {&monitor, 1, nullptr}},
        {CMD_START_SOURCE_PREVIEW, {&sourcePreview, 1, nullptr}},
        {CMD_STOP_SOURCE_PREVIEW, {&sourcePreview, 1, nullptr}},
        // The monitor the actions added.
        {CMD_LIST_SCENE_SOURCES, {&sceneSources, 1, [&] {
             ASSERT_EQ(sceneSources.size(), 1u);
             EXPECT_EQ(sceneSources[0].id, monitor.id);
             sourcesOfScene.sceneId = Project().GetActiveScene()->id;  // listed by the next code
         }}},
        // No recent address yet.
        {CMD_LIST_RECENT_BROWSERS, {&recentPages, 1, [&] { EXPECT_TRUE(recentPages.empty()); }}},
        {CMD_LIST_RECENT_IPCAMS, {&recentCameras, 1, [&] { EXPECT_TRUE(recentCameras.empty()); }}},
        // The monitor's record has no "scroll" or "pan" texts, and it is no webcam.
        {CMD_SCROLL_SOURCE, {&monitor, 1, nullptr}},
        {CMD_PAN_SOURCE, {&monitor, 1, nullptr}},
        {CMD_GET_SOURCE_SIZE, {&monitor, 1, [&] {
             EXPECT_EQ(monitor.nativeWidth, ActiveContext().getSources()->at(0)->getSize()->width);
         }}},
        // An id that is no UUID names no scene and no file.
        {CMD_UPDATE_SCENE_THUMBNAIL, {&thumbnail, 1, [&] { EXPECT_TRUE(thumbnail.path.empty()); }}},
        {CMD_GET_SCENE_THUMBNAIL_PATH, {&thumbnail, 1, [&] { EXPECT_TRUE(thumbnail.path.empty()); }}},
        {CMD_SHOW_PREVIEW_PICTURE, {&stillPicture, 1, nullptr}},
        {CMD_SHOW_WEBCAM_PROPERTIES, {&monitor, 1, nullptr}},
        {CMD_GET_PREVIEW_SCALE, {&previewScale, 1, [&] { EXPECT_EQ(previewScale, (std::array<double, 2>{0.5, 0.5})); }}},
        {CMD_LIST_SOURCES_OF_SCENE, {&sourcesOfScene, 1, [&] { EXPECT_EQ(sourcesOfScene.sources.size(), 1u); }}},
        {CMD_LIST_SCENE_AUDIO, {&sceneAudio, 1, [&] {
             ASSERT_EQ(sceneAudio.size(), 1u);
             EXPECT_EQ(sceneAudio[0].kind, kSourceSystemAudio);
         }}},
        // The fake sound server has no devices.
        {CMD_ENUM_AUDIO_INPUTS, {&audioInputs, 1, [&] { EXPECT_TRUE(audioInputs.empty()); }}},
        {CMD_GET_GLOBAL_MUTE, {nullptr, 0, nullptr}},
        {CMD_SET_GLOBAL_MUTE, {&muteAll, 1, [&] { EXPECT_TRUE(app->GetGlobalMute()); }}},
        {CMD_IS_TRACK_MUTED, {&track, 0, nullptr}},
        // An unmute of a track never muted here.
        {CMD_SET_TRACK_MUTE, {&track, 1, [&] { EXPECT_EQ(track.volume, 1.0f); }}},
        {CMD_GET_TRACK_VOLUME, {&track, 1, [&] { EXPECT_EQ(track.volume, 1.0f); }}},
        {CMD_SET_TRACK_VOLUME, {&track, 1, [&] { EXPECT_EQ(track.volume, 1.0f); }}},
        {CMD_GET_CANVAS_SIZE, {&canvasSize, 1, [&] { EXPECT_EQ(canvasSize, (SizeI{1280, 720})); }}},
        {CMD_SET_CANVAS_SIZE, {&sameCanvasSize, 1, [&] { EXPECT_EQ(Canvas().getSize(), (vcapture::CanvasSize{1280, 720})); }}},
        // The layer commands on the monitor the actions added.
        {CMD_GET_LAYER_GEOMETRY, {&monitor, 1, [&] { EXPECT_GT(monitor.width, 0); }}},
        {CMD_SET_LAYER_GEOMETRY, {&monitor, 1, nullptr}},
        {CMD_SET_LAYER_VISIBLE, {&monitor, 1, nullptr}},
        {CMD_GET_LAYER_VISIBLE, {&monitor, 1, [&] { EXPECT_TRUE(monitor.visible); }}},
        {CMD_LAYER_UP, {&monitor, 1, nullptr}},
        {CMD_LAYER_DOWN, {&monitor, 1, nullptr}},
        {CMD_FIT_LAYER_TO_CANVAS, {&monitor, 1, [&] { EXPECT_EQ(monitor.width, 1280); }}},
        {CMD_GET_MEDIA_POSITION, {&monitor, 1, [&] { EXPECT_EQ(monitor.mediaDuration, 0); }}},
        {CMD_SET_MEDIA_POSITION, {&monitor, 1, nullptr}},
        {CMD_GET_PLAYBACK_FLAGS, {&monitor, 1, nullptr}},
        {CMD_SET_PLAYBACK_FLAGS, {&monitor, 1, nullptr}},
        {CMD_GET_TEXT_SOURCE, {&monitor, 1, nullptr}},
        {CMD_SET_TEXT_SOURCE, {&monitor, 1, nullptr}},
        {CMD_GET_SOURCE_NAME, {&monitor, 1, [&] { EXPECT_EQ(monitor.name, ActiveContext().getSources()->at(0)->getName()); }}},
        {CMD_SET_SOURCE_NAME, {&monitor, 1, nullptr}},
        // A record naming no source: the monitor stays.
        {CMD_REMOVE_SOURCE, {&unknownSource, 1, [&] { EXPECT_EQ(ActiveContext().getSources()->size(), 1); }}},
        {CMD_FIND_SOURCE, {&monitor, 1, [&] { EXPECT_EQ(monitor.zOrder, 0); }}},
        {CMD_GET_NOTIFIER_LAYOUT, {&notifierLayout, 1, [&] { EXPECT_EQ(notifierLayout.width, 7); }}},
        {CMD_SET_NOTIFIER_LAYOUT, {&notifierLayout, 1, nullptr}},
        {CMD_UPDATE_NOTIFIER_ITEMS, {&notifierImage, 1, nullptr}},
        {CMD_SHOW_NOTIFICATION_PREVIEW, {nullptr, 1, nullptr}},
        {CMD_HIDE_NOTIFICATION_PREVIEW, {nullptr, 1, nullptr}},
        {CMD_GET_CHAT_SETTINGS, {&chat, 1, [&] {
             ASSERT_EQ(chat.count(3), 1u);
             EXPECT_EQ(chat.at(3).user, "viewer");
         }}},
        // The map is replaced; no provider is active, so no chat client starts.
        {CMD_SET_CHAT_SETTINGS, {&newChat, 1, [&] {
             EXPECT_EQ(Project().GetProviders(), newChat);
             EXPECT_EQ(g_chatClient.load(), nullptr);
         }}},
        {CMD_IS_STREAMING, {&streaming, 1, [&] { EXPECT_EQ(streaming, 0); }}},
        {CMD_COUNT_ACTIVE_STREAMS, {&activeStreams, 1, [&] { EXPECT_EQ(activeStreams, 0); }}},
        {CMD_GET_STREAM_TIME, {&streamSeconds, 1, [&] { EXPECT_EQ(streamSeconds, 0); }}},
        {CMD_GET_CHANNEL_COUNT, {&channelCount, 1, [&] { EXPECT_EQ(channelCount, 2); }}},
        {CMD_GET_CHANNEL, {&getChannel, 1, [&] { EXPECT_EQ(getChannel.channel.displayName, "B"); }}},
        {CMD_SET_CHANNEL, {&setChannel, 1, [&] { EXPECT_EQ(Project().channels[0].displayName, "A2"); }}},
        {CMD_ADD_CHANNEL, {&added, 1, [&] {
             ASSERT_EQ(Project().channels.size(), 3u);
             EXPECT_EQ(Project().channels[2].displayName, "C");
         }}},
        // No broadcaster: nothing to stop.
        {CMD_STOP_CHANNEL, {&stopChannel, 0, nullptr}},
        {CMD_REMOVE_CHANNEL, {&removeIndex, 1, [&] { EXPECT_EQ(Project().channels.size(), 2u); }}},
        // State 3 changes nothing but still marks.
        {CMD_SET_CHANNEL_STATE, {&stateThree, 1, nullptr}},
        {CMD_GET_CHANNEL_STATE, {&channelState, 1, [&] {
             EXPECT_EQ(channelState.state, 0);
             EXPECT_EQ(channelState.flags, 0u);
         }}},
        {CMD_GET_USER_FOLDER, {&userFolder, 1, [&] { EXPECT_EQ(userFolder, GetUserDataFolder()); }}},
        // A stop while not recording: only the broadcaster is made.
        {CMD_SET_RECORDING, {&recordingOff, 1, [&] { EXPECT_FALSE(app->IsRecording()); }}},
        {CMD_IS_RECORDING, {nullptr, 0, nullptr}},
        {CMD_GET_SCENE_MONITOR, {nullptr, 0, nullptr}},
        {CMD_SET_SCENE_MONITOR, {&monitorOn, 1, [&] { EXPECT_TRUE(Project().GetActiveScene()->monitor.load()); }}},
        {CMD_LIST_CANVAS_EFFECTS, {&canvasEffects, 1, [&] {
             ASSERT_EQ(static_cast<int32_t>(canvasEffects.size()), Canvas().getEffects()->size());
             ASSERT_FALSE(canvasEffects.empty());
             effect.name = canvasEffects.back().name;
         }}},
        // Already at the defaults: nothing changes, nothing is marked.
        {CMD_RESET_CANVAS_EFFECTS, {nullptr, 1, nullptr}},
        {CMD_GET_CANVAS_EFFECT, {&effect, 1, [&] { EXPECT_EQ(effect.entries.size(), canvasEffects.back().entries.size()); }}},
        {CMD_APPLY_CANVAS_EFFECT, {&effect, 1, nullptr}},
        {CMD_APPLY_CANVAS_EFFECT_ALL_SCENES, {&effect, 1, nullptr}},
        {CMD_LIST_LAYER_EFFECTS, {&listRequest, 1, [&] {
             const int32_t count = ActiveContext().getSources()->at(0)->getLayer()->getEffects()->size();
             EXPECT_EQ(static_cast<int32_t>(layerEffects.size()), count);
             if (!layerEffects.empty()) layerEffect.name = layerEffects.front().name;
         }}},
        {CMD_GET_LAYER_EFFECT, {&effectRequest, 1, nullptr}},
        {CMD_APPLY_LAYER_EFFECT, {&effectRequest, 1, nullptr}},
        {CMD_GET_OPTIONS_OBJECT, {&optionsOut, 1, [&] { EXPECT_EQ(optionsOut, &app->Options()); }}},
        {CMD_GET_RESTREAM_PRESET, {&presetOut, 1, [&] { EXPECT_EQ(presetOut.sid, presetIn.sid); }}},
        {CMD_SET_RESTREAM_PRESET, {&presetIn, 1, nullptr}},
        {CMD_GET_OPTIONS, {&options, 1, [&] {
             EXPECT_EQ(options[0].value, "1");
             EXPECT_EQ(options[1].value, "1280x720");
         }}},
        {CMD_SET_OPTIONS, {&noOptions, 1, nullptr}},
        {CMD_EFFECTS_DIALOG_CLOSED, {nullptr, 1, nullptr}},
    };

    // Each request comes after the quiet time that follows a save (command 2 and 3 save). Only
    // Advance moves the clock: a request that moved it would make that time a matter of luck.
    for (uint32_t code = 0; code <= 22; ++code) {
        timers.Advance(10000);
        const int64_t requestedAt = clock.Ns();
        const auto it = actions.find(code);
        ASSERT_EQ(it != actions.end(), kRegisteredActions.count(code) == 1) << "action " << code;
        EXPECT_EQ(Action(code, it == actions.end() ? nullptr : it->second.record),
                  it == actions.end() ? 0 : it->second.result)
            << "action " << code;
        if (it != actions.end() && it->second.check) it->second.check();
        EXPECT_EQ(clock.Ns(), requestedAt) << "action " << code;
        EXPECT_EQ(Marked(), it != actions.end() && kMarkingActions.count(code) == 1) << "action " << code;
    }
    for (uint32_t code = 0; code <= 89; ++code) {
        timers.Advance(10000);
        const int64_t requestedAt = clock.Ns();
        const auto it = commands.find(code);
        ASSERT_EQ(it != commands.end(), kRegisteredCommands.count(code) == 1) << "command " << code;
        EXPECT_EQ(Command(code, it == commands.end() ? nullptr : it->second.record),
                  it == commands.end() ? 1 : it->second.result)
            << "command " << code;
        if (it != commands.end() && it->second.check) it->second.check();
        EXPECT_EQ(clock.Ns(), requestedAt) << "command " << code;
        EXPECT_EQ(Marked(), it != commands.end() && kMarkingCommands.count(code) == 1) << "command " << code;
    }
    EXPECT_EQ(boxes.Boxes().size(), 1u);  // action 14's refusal only
}

TEST_F(DispatchFixture, NullContextOrNullRecordDoesNothing) {
    SourceDesc monitor;
    monitor.kind = kSourceMonitor;
    EXPECT_EQ(kvtest::OnDispatchThread([&] { return CApp::OnAction(ACTION_ADD_MONITOR, nullptr, &monitor); }), 0);
    EXPECT_EQ(kvtest::OnDispatchThread([] { return CApp::OnCommand(CMD_PROJECT_CHANGED, nullptr, nullptr); }), 1);
    EXPECT_EQ(ActiveContext().getSources()->size(), 0);
    EXPECT_FALSE(Marked());

    Project().channels.resize(1);
    for (uint32_t code : kRegisteredActions) {
        // Action 14 reads no record and answers with its refusal box; action 17 reads none either.
        if (code == ACTION_QUIT || code == ACTION_START_STREAMS || code == ACTION_ADD_SCENE) continue;
        EXPECT_EQ(Action(code, nullptr), 0) << "action " << code;
        EXPECT_FALSE(Marked()) << "action " << code;
    }
    for (uint32_t code : kRegisteredCommands) {
        // These read no record.
        if (code == CMD_SAVE_PROJECT || code == CMD_PROJECT_CHANGED || code == CMD_GET_SCENE_MONITOR ||
            code == CMD_RESET_CANVAS_EFFECTS || code == CMD_IS_RECORDING || code == CMD_SHOW_NOTIFICATION_PREVIEW ||
            code == CMD_HIDE_NOTIFICATION_PREVIEW || code == CMD_EFFECTS_DIALOG_CLOSED || code == CMD_GET_GLOBAL_MUTE)
            continue;
        EXPECT_EQ(Command(code, nullptr), 1) << "command " << code;
        EXPECT_FALSE(Marked()) << "command " << code;
    }
    EXPECT_EQ(ActiveContext().getSources()->size(), 0);
    EXPECT_EQ(Project().channels.size(), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DispatchFixture, LayerRequestsWithoutAPointerOrSourceChangeNothing) {
    SourceDesc unknown;
    unknown.kind = kSourceMonitor;
    unknown.id = "nobody";
    std::vector<EffectParamDesc> list(2);
    LayerEffectRequest noList{&unknown, nullptr, nullptr};
    LayerEffectRequest notFound{&unknown, &list, nullptr};
    EXPECT_EQ(Command(CMD_LIST_LAYER_EFFECTS, &noList), 1);
    EXPECT_EQ(Command(CMD_LIST_LAYER_EFFECTS, &notFound), 1);
    // Emptied before the search.
    EXPECT_TRUE(list.empty());
}

TEST_F(DispatchFixture, ChannelIndexOutsideTheListLeavesTheRecord) {
    Project().channels.resize(2);
    for (int32_t index : {-1, 2}) {
        ChannelQuery query;
        query.index = index;
        query.channel.displayName = "kept";
        EXPECT_EQ(Command(CMD_GET_CHANNEL, &query), 0) << index;
        EXPECT_EQ(query.channel.displayName, "kept");
        EXPECT_EQ(Command(CMD_SET_CHANNEL, &query), 0) << index;
        EXPECT_TRUE(Marked()) << "the mark follows failures too";
        int32_t remove = index;
        EXPECT_EQ(Command(CMD_REMOVE_CHANNEL, &remove), 0) << index;
        EXPECT_TRUE(Marked());
    }
    EXPECT_EQ(Project().channels.size(), 2u);
}

TEST_F(DispatchFixture, AFailingHandlerIsBoxedWithoutLogOrMark) {
    // The active index names no scene: the core's exception, boxed.
    Project().activeSceneIndex = 5;
    const size_t logStart = kvtest::LogText().size();
    SizeI size{1, 2};
    EffectParamDesc effect;
    effect.name = "Grayscale";
    EXPECT_EQ(Command(CMD_GET_CANVAS_SIZE, &size), 1);
    EXPECT_EQ(size, (SizeI{1, 2}));
    EXPECT_EQ(Command(CMD_APPLY_CANVAS_EFFECT, &effect), 1);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Command(CMD_GET_SCENE_MONITOR, nullptr), 0);
    int32_t flag = 1;
    EXPECT_EQ(Command(CMD_SET_SCENE_MONITOR, &flag), 1);
    SourceDesc monitor;
    monitor.kind = kSourceMonitor;
    // The add handlers box and log their own failures and return normally: the mark follows.
    EXPECT_EQ(Action(ACTION_ADD_MONITOR, &monitor), 0);
    EXPECT_TRUE(Marked());

    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(shown[i].caption, "Error");
        EXPECT_EQ(shown[i].owner, platform::ui::kNoWindow);
        EXPECT_EQ(shown[i].type & 0xF0, platform::ui::MB_ICONERROR);
        EXPECT_EQ(shown[i].text.rfind("Tried to access non-existing scene index 5", 0), 0u) << shown[i].text;
    }
    EXPECT_EQ(shown[2].caption, "Error");
    EXPECT_EQ(kvtest::LogCount("Tried to access non-existing scene index 5", logStart), 1) << "only the add handler logs";
    EXPECT_EQ(kvtest::LogCount("Exception: Tried to access", logStart), 1);
}

vcapture::IWebcams* ThrowStd(vcapture::CaptureDeviceMap&) { throw std::runtime_error("device list broke"); }
vcapture::IWebcams* ThrowOther(vcapture::CaptureDeviceMap&) { throw 42; }

TEST_F(DispatchFixture, OtherExceptionsAreBoxedToo) {
    const vcapture::WebcamRefresher old = vcapture::RegisterWebcamRefresher(&ThrowStd);
    std::vector<WebcamInfo> list;
    EXPECT_EQ(Command(CMD_ENUM_WEBCAMS, &list), 1);
    vcapture::RegisterWebcamRefresher(&ThrowOther);
    WebcamInfo webcam;
    EXPECT_EQ(Action(ACTION_ADD_WEBCAM, &webcam), 0);
    EXPECT_FALSE(Marked());
    vcapture::RegisterWebcamRefresher(old);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "device list broke");
    EXPECT_EQ(shown[1].text, "Unknown error occurred");
    for (const auto& box : shown) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type & 0xF0, platform::ui::MB_ICONERROR);
    }
}

}  // namespace
