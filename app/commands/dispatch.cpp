/*
 * Turns a numeric code and an untyped record into a call on the application object. One table
 * holds the actions and another the commands, and two lists name the codes after which the project
 * is marked as changed. OnAction and OnCommand look up the row and pass it, with the mark
 * decision, to Dispatch. Dispatch refuses null input, runs the handler, shows exceptions in a
 * message box and marks the project last. The record carries data both ways: a setter reads it,
 * and a getter writes its answer into it.
 */
#include "app/commands/dispatch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "app/commands/source_lookup.h"
#include "app/services/scene_thumbnail_path.h"
#include "base/app_folders.h"
#include "base/effect_param_desc.h"
#include "base/fit_inside.h"
#include "base/kv_except.h"
#include "base/notifier.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/scene_sources_query.h"
#include "base/scene_thumbnail_request.h"
#include "broadcast/preset_store.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "video/compositor/effect_commands.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

// One handler: the record is non-null whenever the row says it reads one. Actions' results are
// ignored by their callers; commands answer what the handler returns.
using Handler = int64_t (*)(CApp& app, void* record);

// One table entry. The code is the key of a linear search that stops at the first hit, so a second
// row with the same code would never run.
struct Row {
    uint32_t code;
    // When true, Dispatch refuses a null record before the handler runs. Handlers use the record
    // without testing it, so a row that touches its record must say true here.
    bool readsRecord;
    Handler handler;
};

// The cast is unchecked. The type a row names has to be exactly the type the sender of that code
// passes, because nothing in the record says what it is.
template <class R>
R& Record(void* record) {
    return *static_cast<R*>(record);
}

// Dispatch calls OnProjectChanged(true) after these. A new action that alters the saved project
// belongs here, unless its handler does the marking itself.
constexpr uint32_t kMarkingActions[] = {
    ACTION_ADD_WEBCAM, ACTION_ADD_MONITOR, ACTION_ADD_IMAGES, ACTION_ADD_VIDEO_FILE, ACTION_ADD_TEXT,
    ACTION_ADD_PLUGIN_SOURCE, ACTION_ADD_AUDIO_INPUT, ACTION_ADD_URL, ACTION_ADD_IPCAM, ACTION_ADD_SCENE,
    ACTION_DELETE_SCENE, ACTION_ACTIVATE_SCENE,
};

// CMD_SET_CANVAS_SIZE is not here: it marks the project itself, once per canvas it resizes, so
// asking for the size every canvas has already leaves the project unchanged.
constexpr uint32_t kMarkingCommands[] = {
    CMD_PROJECT_CHANGED, CMD_SET_LAYER_GEOMETRY, CMD_SET_LAYER_VISIBLE, CMD_REMOVE_SOURCE,
    CMD_LAYER_UP, CMD_LAYER_DOWN, CMD_FIT_LAYER_TO_CANVAS, CMD_SET_MEDIA_POSITION, CMD_SET_PLAYBACK_FLAGS,
    CMD_SET_TEXT_SOURCE, CMD_SET_SOURCE_NAME, CMD_SET_NOTIFIER_LAYOUT, CMD_UPDATE_NOTIFIER_ITEMS,
    CMD_SET_CHAT_SETTINGS, CMD_SET_CHANNEL, CMD_ADD_CHANNEL, CMD_REMOVE_CHANNEL, CMD_SET_CHANNEL_STATE,
    CMD_SET_GLOBAL_MUTE, CMD_SET_TRACK_MUTE, CMD_SET_TRACK_VOLUME, CMD_APPLY_CANVAS_EFFECT,
    CMD_APPLY_CANVAS_EFFECT_ALL_SCENES, CMD_APPLY_LAYER_EFFECT, CMD_SET_RESTREAM_PRESET,
};

// The post-effects of the active scene's canvas; null when the scene has no canvas.
vcapture::IVideoEffects* ActiveCanvasEffects(CApp& app) {
    // Without an active capture context the answer is null too. Callers test the pointer, and on
    // null they leave the record as it was.
    vcapture::ICaptureContext* context = app.GetActiveCaptureContext();
    vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr;
    return canvas ? canvas->getEffects() : nullptr;
}

// The effects of the layer the request names: the first source of the active scene with the
// request's id (exact) and kind.
vcapture::IVideoEffects* RequestedLayerEffects(CApp& app, const LayerEffectRequest& request) {
    // The request's source pointer is dereferenced here without a test, so the layer effect
    // handlers check it before they call.
    vcapture::ICaptureSource* source =
        FindVideoSource(app.GetActiveCaptureContext(), request.source->id, request.source->kind);
    // A source can be found and still have no layer; that gives null, just like a source that was
    // not found.
    vcapture::CMMFLayer* layer = source ? source->getLayer() : nullptr;
    return layer ? layer->getEffects() : nullptr;
}

// A row whose handler is a member taking the SourceDesc record.
template <void (CApp::*Member)(SourceDesc&)>
int64_t OnSourceRecord(CApp& app, void* record) {
    (app.*Member)(Record<SourceDesc>(record));
    // The member returns nothing, so the answer is a fixed 1, and whatever a getter finds goes
    // into the record. The member is a template argument because Handler is a plain function
    // pointer and has no room to carry one.
    return 1;
}
// The twin for members that only read the record. A pointer to a member taking a const reference
// has a different type, so the template above cannot accept it.
template <void (CApp::*Member)(const SourceDesc&)>
int64_t OnConstSourceRecord(CApp& app, void* record) {
    (app.*Member)(Record<SourceDesc>(record));
    return 1;
}

// The lambdas capture nothing, which is what lets them convert to Handler; the application and the
// record arrive as arguments. Each handler here returns 0, the same value OnAction gives for an
// unknown code or a failure, so the result tells the sender nothing.
const Row kActions[] = {
    {ACTION_QUIT, false, [](CApp& app, void*) -> int64_t {
         // The autosave timer is stopped first, so it is no longer running when the application
         // begins to quit.
         app.KillAutosaveTimer();
         app.Quit();
         return 0;
     }},
    {ACTION_ADD_WEBCAM, true, [](CApp& app, void* r) -> int64_t {
         app.AddWebcam(Record<WebcamInfo>(r), nullptr);
         return 0;
     }},
    {ACTION_ADD_MONITOR, true, [](CApp& app, void* r) -> int64_t {
         app.AddMonitor(Record<SourceDesc>(r), nullptr);
         return 0;
     }},
    {ACTION_ADD_WINDOW, true, [](CApp& app, void* r) -> int64_t {
         app.AddWindow(Record<SourceDesc>(r));
         return 0;
     }},
    {ACTION_ADD_IMAGES, true, [](CApp& app, void* r) -> int64_t {
         app.AddImages(Record<SourceDesc>(r), nullptr);
         return 0;
     }},
    {ACTION_ADD_VIDEO_FILE, true, [](CApp& app, void* r) -> int64_t {
         app.AddVideoFile(Record<SourceDesc>(r), nullptr, nullptr);
         return 0;
     }},
    {ACTION_ADD_TEXT, true, [](CApp& app, void* r) -> int64_t {
         app.AddText(Record<SourceDesc>(r), nullptr);
         return 0;
     }},
    {ACTION_ADD_PLUGIN_SOURCE, true, [](CApp& app, void* r) -> int64_t {
         app.AddPluginSource(Record<SourceDesc>(r), nullptr, nullptr);
         return 0;
     }},
    {ACTION_ADD_URL, true, [](CApp& app, void* r) -> int64_t {
         app.AddUrl(Record<SourceDesc>(r), nullptr, nullptr);
         return 0;
     }},
    {ACTION_ADD_IPCAM, true, [](CApp& app, void* r) -> int64_t {
         app.AddIpCam(Record<SourceDesc>(r), nullptr, nullptr);
         return 0;
     }},
    {ACTION_ADD_AUDIO_INPUT, true, [](CApp& app, void* r) -> int64_t {
         app.AddAudioInput(Record<SourceDesc>(r), nullptr);
         return 0;
     }},
    {ACTION_ATTACH_PREVIEW_WINDOW, true, [](CApp& app, void* r) -> int64_t {
         // Attaching and detaching read the same record type, so the scene id and window used for
         // one can be passed again for the other.
         const auto& ref = Record<PreviewWindowRef>(r);
         app.AttachPreviewWindow(ref.sceneId, ref.window);
         return 0;
     }},
    {ACTION_DETACH_PREVIEW_WINDOW, true, [](CApp& app, void* r) -> int64_t {
         const auto& ref = Record<PreviewWindowRef>(r);
         app.DetachPreviewWindow(ref.sceneId, ref.window);
         return 0;
     }},
    {ACTION_START_STREAMS, false, [](CApp& app, void*) -> int64_t {
         app.StartStreams();
         return 0;
     }},
    {ACTION_IS_STARTING_STREAMS, true, [](CApp& app, void* r) -> int64_t {
         // The answer travels in the record, as a single byte, because an action's own result is
         // ignored.
         Record<uint8_t>(r) = app.IsStartingStreams() ? 1 : 0;
         return 0;
     }},
    {ACTION_STOP_STREAMS, false, [](CApp& app, void*) -> int64_t {
         app.StopAllStreams();
         return 0;
     }},
    {ACTION_ADD_SCENE, false, [](CApp& app, void*) -> int64_t {
         app.AddScene();
         return 0;
     }},
    {ACTION_DELETE_SCENE, true, [](CApp& app, void* r) -> int64_t {
         app.DeleteScene(Record<int32_t>(r));
         return 0;
     }},
    {ACTION_ACTIVATE_SCENE, true, [](CApp& app, void* r) -> int64_t {
         app.ActivateScene(Record<int32_t>(r));
         return 0;
     }},
    {ACTION_TAKE_SNAPSHOT, false, [](CApp& app, void*) -> int64_t {
         app.TakeSnapshot();
         return 0;
     }},
    {ACTION_STREAM_EVENT, true, [](CApp& app, void* r) -> int64_t {
         const auto& event = Record<StreamEventMessage>(r);
         app.OnStreamMessage(event.outputId, event.state, event.text);
         return 0;
     }},
};

// Here the handler's result reaches the sender. A 0 means "no" or a refused request, such as a
// channel index out of range. A 1 can mean "yes" or just that the handler ran, and OnCommand also
// gives 1 when nothing ran, so details have to be read from the record.
const Row kCommands[] = {
    {CMD_GET_PROJECT, true, [](CApp& app, void* r) -> int64_t {
         // The sender gets a pointer to the live project, not a copy. Edits made through it do not
         // pass through this table, so the sender has to ask for the mark, for example with
         // CMD_PROJECT_CHANGED.
         Record<CProject*>(r) = &app.Project();
         return 1;
     }},
    {CMD_SAVE_PROJECT, false, [](CApp& app, void*) -> int64_t {
         // The argument is false here, while the mark after a change passes true.
         app.OnProjectChanged(false);
         return 1;
     }},
    {CMD_SAVE_PROJECT_AS, true, [](CApp& app, void* r) -> int64_t {
         app.SaveProjectAs(Record<std::string>(r));
         return 1;
     }},
    {CMD_OPEN_PROJECT, true, [](CApp& app, void* r) -> int64_t {
         app.OpenProject(Record<std::string>(r));
         return 1;
     }},
    // The whole work is the mark that follows.
    {CMD_PROJECT_CHANGED, false, [](CApp&, void*) -> int64_t { return 1; }},
    {CMD_CONFIRM_SAVE_CHANGES, true, [](CApp& app, void* r) -> int64_t {
         // The user's choice goes into the record; the 1 returned below only says that the
         // question was handled.
         Record<int32_t>(r) = app.ConfirmSaveChanges();
         return 1;
     }},
    {CMD_ENUM_WEBCAMS, true, [](CApp& app, void* r) -> int64_t {
         app.EnumWebcams(Record<std::vector<WebcamInfo>>(r));
         return 1;
     }},
    {CMD_ENUM_PLUGIN_SOURCES, true, [](CApp& app, void* r) -> int64_t {
         app.EnumPluginSources(Record<std::vector<PluginSourceEntry>>(r));
         return 1;
     }},
    {CMD_LIST_SCENE_WEBCAMS, true, [](CApp& app, void* r) -> int64_t {
         app.ListSceneWebcams(Record<std::vector<WebcamInfo>>(r));
         return 1;
     }},
    {CMD_REOPEN_WEBCAM, true, OnConstSourceRecord<&CApp::ReopenWebcam>},
    {CMD_START_SOURCE_PREVIEW, true, [](CApp& app, void* r) -> int64_t {
         app.StartSourcePreview(Record<SourcePreviewDesc>(r));
         return 1;
     }},
    {CMD_STOP_SOURCE_PREVIEW, true, [](CApp& app, void* r) -> int64_t {
         app.StopSourcePreview(Record<SourcePreviewDesc>(r));
         return 1;
     }},
    {CMD_LIST_SCENE_SOURCES, true, [](CApp& app, void* r) -> int64_t {
         // No context is named here, whereas CMD_LIST_SOURCES_OF_SCENE passes the one of a
         // particular scene to the same member.
         app.ListSceneSources(Record<std::vector<SourceDesc>>(r), nullptr);
         return 1;
     }},
    {CMD_GET_SCENE_THUMBNAIL_PATH, true, [](CApp&, void* r) -> int64_t {
         auto& request = Record<SceneThumbnailRequest>(r);
         // The scene id is the input and the path the output, both in the same request.
         request.path = SceneThumbnailPath(request.sceneId);
         return 1;
     }},
    {CMD_UPDATE_SCENE_THUMBNAIL, true, [](CApp& app, void* r) -> int64_t {
         app.UpdateSceneThumbnail(Record<SceneThumbnailRequest>(r));
         return 1;
     }},
    {CMD_LIST_RECENT_BROWSERS, true, [](CApp& app, void* r) -> int64_t {
         // The browser and camera lists share one member; the first argument selects which of the
         // two is read.
         app.ListRecentSources(CProject::kRecentPages, Record<std::vector<SourceDesc>>(r));
         return 1;
     }},
    {CMD_LIST_RECENT_IPCAMS, true, [](CApp& app, void* r) -> int64_t {
         app.ListRecentSources(CProject::kRecentCameras, Record<std::vector<SourceDesc>>(r));
         return 1;
     }},
    // The canvas panel's view commands.
    {CMD_SCROLL_SOURCE, true, OnConstSourceRecord<&CApp::ScrollSource>},
    {CMD_PAN_SOURCE, true, OnConstSourceRecord<&CApp::PanSource>},
    {CMD_GET_SOURCE_SIZE, true, OnSourceRecord<&CApp::GetSourceSize>},
    {CMD_SHOW_WEBCAM_PROPERTIES, true, OnConstSourceRecord<&CApp::ShowWebcamProperties>},
    {CMD_SHOW_PREVIEW_PICTURE, true, [](CApp& app, void* r) -> int64_t {
         app.ShowPreviewPicture(Record<PreviewPicture>(r));
         return 1;
     }},
    {CMD_GET_PREVIEW_SCALE, true, [](CApp& app, void* r) -> int64_t {
         // The record must have room for both doubles, as the whole array is assigned.
         Record<std::array<double, 2>>(r) = app.GetPreviewScale();
         return 1;
     }},
    {CMD_LIST_SOURCES_OF_SCENE, true, [](CApp& app, void* r) -> int64_t {
         auto& query = Record<SceneSourcesQuery>(r);
         // Cleared before the scene is looked up, so an unknown id gives an empty list and not the
         // entries left from an earlier query.
         query.sources.clear();
         kestrava::CScene* scene = app.Project().FindScene(query.sceneId);
         // The context is tested because a null one means something else to ListSceneSources: it
         // is what CMD_LIST_SCENE_SOURCES passes when it names no scene.
         if (scene && scene->videoContext)
             app.ListSceneSources(query.sources, scene->videoContext);
         return 1;
     }},
    // The scenes' audio.
    {CMD_LIST_SCENE_AUDIO, true, [](CApp& app, void* r) -> int64_t {
         app.ListSceneAudio(Record<std::vector<SourceDesc>>(r), nullptr);
         return 1;
     }},
    {CMD_ENUM_AUDIO_INPUTS, true, [](CApp& app, void* r) -> int64_t {
         app.EnumAudioInputs(Record<std::vector<SourceDesc>>(r));
         return 1;
     }},
    {CMD_GET_GLOBAL_MUTE, false, [](CApp& app, void*) -> int64_t { return app.GetGlobalMute() ? 1 : 0; }},
    {CMD_SET_GLOBAL_MUTE, true, [](CApp& app, void* r) -> int64_t {
         // Zero unmutes and every other number mutes.
         app.SetGlobalMute(Record<int32_t>(r) != 0);
         return 1;
     }},
    {CMD_IS_TRACK_MUTED, true, [](CApp& app, void* r) -> int64_t { return app.IsTrackMuted(Record<SourceDesc>(r)) ? 1 : 0; }},
    {CMD_SET_TRACK_MUTE, true, [](CApp& app, void* r) -> int64_t {
         app.SetTrackMute(Record<SourceDesc>(r));
         return 1;
     }},
    {CMD_GET_TRACK_VOLUME, true, [](CApp& app, void* r) -> int64_t {
         app.GetTrackVolume(Record<SourceDesc>(r));
         return 1;
     }},
    {CMD_SET_TRACK_VOLUME, true, [](CApp& app, void* r) -> int64_t {
         app.SetTrackVolume(Record<SourceDesc>(r));
         return 1;
     }},
    {CMD_GET_CANVAS_SIZE, true, [](CApp& app, void* r) -> int64_t {
         vcapture::ICaptureContext* context = app.GetActiveCaptureContext();
         // With no context or no canvas the record keeps its old content and the answer is still
         // 1, so the sender should set the size to a known value before asking.
         if (vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr) {
             const vcapture::CanvasSize size = canvas->getSize();
             Record<SizeI>(r) = {size.width, size.height};
         }
         return 1;
     }},
    {CMD_GET_CHAT_SETTINGS, true, [](CApp& app, void* r) -> int64_t {
         Record<NotifyProviderMap>(r) = app.Project().GetProviders();
         return 1;
     }},
    {CMD_SET_CHAT_SETTINGS, true, [](CApp& app, void* r) -> int64_t {
         // The providers are stored first, so that the chat client is updated with the new
         // settings already in the project.
         app.Project().SetProviders(Record<NotifyProviderMap>(r));
         app.UpdateChatClient();
         return 1;
     }},
    {CMD_IS_STREAMING, true, [](CApp& app, void* r) -> int64_t {
         Record<uint8_t>(r) = app.IsStreaming() ? 1 : 0;
         return 1;
     }},
    {CMD_COUNT_ACTIVE_STREAMS, true, [](CApp& app, void* r) -> int64_t {
         Record<int32_t>(r) = app.CountActiveStreams();
         return 1;
     }},
    {CMD_GET_STREAM_TIME, true, [](CApp& app, void* r) -> int64_t {
         Record<int64_t>(r) = app.GetStreamTime();
         return 1;
     }},
    {CMD_GET_CHANNEL_COUNT, true, [](CApp& app, void* r) -> int64_t {
         // Narrowed to the signed 32-bit type the channel commands use for their indexes.
         Record<int32_t>(r) = static_cast<int32_t>(app.Project().channels.size());
         return 1;
     }},
    {CMD_GET_CHANNEL, true, [](CApp& app, void* r) -> int64_t {
         auto& query = Record<ChannelQuery>(r);
         const auto& channels = app.Project().channels;
         // With three channels the indexes 0 to 2 pass, while -1 and 3 answer 0 and leave the
         // query's channel untouched.
         if (query.index < 0 || static_cast<size_t>(query.index) >= channels.size()) return 0;
         query.channel = channels[static_cast<size_t>(query.index)];
         return 1;
     }},
    {CMD_SET_CHANNEL, true, [](CApp& app, void* r) -> int64_t {
         // SetChannel replaces the whole stored channel, its stream index included, and compares
         // the old and new active flags to start or stop the stream. Fill the query with
         // CMD_GET_CHANNEL and edit that, or the link to the running stream is lost.
         return app.SetChannel(Record<ChannelQuery>(r)) ? 1 : 0;
     }},
    {CMD_ADD_CHANNEL, true, [](CApp& app, void* r) -> int64_t {
         // Appending keeps the indexes of the existing channels valid. No stream is started here,
         // even when the new channel is active.
         app.Project().channels.push_back(Record<StreamChannel>(r));
         return 1;
     }},
    {CMD_STOP_CHANNEL, true, [](CApp& app, void* r) -> int64_t {
         // The record holds a channel's index, but the stop needs the index of its stream. A
         // channel index outside the list is passed on as -1.
         return app.StopOrRestartStream(app.StreamIndexOfChannel(Record<int32_t>(r))) ? 1 : 0;
     }},
    {CMD_REMOVE_CHANNEL, true, [](CApp& app, void* r) -> int64_t {
         // RemoveChannel stops the stream before the channel leaves the project, since the stream
         // index is read from the channel.
         return app.RemoveChannel(Record<int32_t>(r)) ? 1 : 0;
     }},
    {CMD_SET_CHANNEL_STATE, true, [](CApp& app, void* r) -> int64_t {
         // The answer is 1 even when the change is ignored, as happens with a state that has no
         // counterpart in the broadcaster, such as 3, or when there is no streamer.
         app.SetChannelState(Record<ChannelStateChange>(r));
         return 1;
     }},
    {CMD_GET_CHANNEL_STATE, true, [](CApp& app, void* r) -> int64_t {
         // The record's index says which channel is meant; its state, flags and message are
         // overwritten, with 0, 0 and an empty text when there is no streamer.
         app.GetChannelState(Record<ChannelState>(r));
         return 1;
     }},
    {CMD_GET_USER_FOLDER, true, [](CApp&, void* r) -> int64_t {
         Record<std::string>(r) = GetUserDataFolder();
         return 1;
     }},
    {CMD_SET_RECORDING, true, [](CApp& app, void* r) -> int64_t {
         app.SetRecording(Record<int32_t>(r) != 0);
         return 1;
     }},
    {CMD_IS_RECORDING, false, [](CApp& app, void*) -> int64_t { return app.IsRecording() ? 1 : 0; }},
    {CMD_GET_SCENE_MONITOR, false, [](CApp& app, void*) -> int64_t {
         kestrava::CScene* scene = app.Project().GetActiveScene();
         // No active scene gives 0, the same answer as a scene whose monitor is off.
         return scene && scene->monitor.load() ? 1 : 0;
     }},
    {CMD_SET_SCENE_MONITOR, true, [](CApp& app, void* r) -> int64_t {
         // Without an active scene the request is dropped, and the answer is 1 all the same.
         if (kestrava::CScene* scene = app.Project().GetActiveScene()) scene->monitor = Record<int32_t>(r) != 0;
         return 1;
     }},
    {CMD_LIST_CANVAS_EFFECTS, true, [](CApp& app, void* r) -> int64_t {
         // Without a canvas the list is not touched at all, so the sender should pass an empty
         // one.
         if (vcapture::IVideoEffects* effects = ActiveCanvasEffects(app))
             vcapture::ListCanvasEffects(*effects, Record<std::vector<EffectParamDesc>>(r));
         return 1;
     }},
    // Marks the project itself, and only when something changed.
    {CMD_RESET_CANVAS_EFFECTS, false, [](CApp& app, void*) -> int64_t {
         vcapture::IVideoEffects* effects = ActiveCanvasEffects(app);
         // The code has to stay out of kMarkingCommands: Dispatch marks without looking at what
         // the handler did, which would defeat this test.
         if (effects && vcapture::ResetCanvasEffects(*effects)) app.OnProjectChanged(true);
         return 1;
     }},
    {CMD_GET_CANVAS_EFFECT, true, [](CApp& app, void* r) -> int64_t {
         if (vcapture::IVideoEffects* effects = ActiveCanvasEffects(app))
             vcapture::GetCanvasEffect(*effects, Record<EffectParamDesc>(r));
         return 1;
     }},
    {CMD_APPLY_CANVAS_EFFECT, true, [](CApp& app, void* r) -> int64_t {
         if (vcapture::IVideoEffects* effects = ActiveCanvasEffects(app))
             vcapture::ApplyEffectParamDesc(*effects, Record<EffectParamDesc>(r));
         return 1;
     }},
    {CMD_APPLY_CANVAS_EFFECT_ALL_SCENES, true, [](CApp& app, void* r) -> int64_t {
         // Goes through the scenes of the project, not just the active one. A scene without a
         // context, canvas or effects is skipped and the others still receive the same record.
         for (const auto& scene : app.Project().scenes) {
             vcapture::ICaptureContext* context = CaptureContextOf(scene->videoContext);
             vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr;
             if (canvas && canvas->getEffects())
                 vcapture::ApplyEffectParamDesc(*canvas->getEffects(), Record<EffectParamDesc>(r));
         }
         return 1;
     }},
    {CMD_LIST_LAYER_EFFECTS, true, [](CApp& app, void* r) -> int64_t {
         const auto& request = Record<LayerEffectRequest>(r);
         // This must come before RequestedLayerEffects, which follows the source pointer. An
         // incomplete request answers 1 and changes nothing.
         if (!request.source || !request.list) return 1;
         // Emptied before the lookup, so a source that is gone gives an empty list.
         request.list->clear();
         if (vcapture::IVideoEffects* effects = RequestedLayerEffects(app, request))
             vcapture::ListLayerEffects(*effects, *request.list);
         return 1;
     }},
    {CMD_GET_LAYER_EFFECT, true, [](CApp& app, void* r) -> int64_t {
         const auto& request = Record<LayerEffectRequest>(r);
         // The effect is the sender's own record, filled in place; it stays as it was when the
         // layer is not found.
         if (!request.source || !request.effect) return 1;
         if (vcapture::IVideoEffects* effects = RequestedLayerEffects(app, request))
             vcapture::GetLayerEffect(*effects, *request.effect);
         return 1;
     }},
    {CMD_APPLY_LAYER_EFFECT, true, [](CApp& app, void* r) -> int64_t {
         const auto& request = Record<LayerEffectRequest>(r);
         // This request uses the effect pointer as input and needs no list, so only source and
         // effect are tested.
         if (!request.source || !request.effect) return 1;
         if (vcapture::IVideoEffects* effects = RequestedLayerEffects(app, request))
             vcapture::ApplyLayerEffect(*effects, *request.effect);
         return 1;
     }},
    // The layer commands.
    {CMD_GET_LAYER_GEOMETRY, true, OnSourceRecord<&CApp::GetLayerGeometry>},
    {CMD_SET_LAYER_GEOMETRY, true, OnSourceRecord<&CApp::SetLayerGeometry>},
    {CMD_SET_LAYER_VISIBLE, true, OnConstSourceRecord<&CApp::SetLayerVisible>},
    {CMD_GET_LAYER_VISIBLE, true, OnSourceRecord<&CApp::GetLayerVisible>},
    {CMD_LAYER_UP, true, OnConstSourceRecord<&CApp::LayerUp>},
    {CMD_LAYER_DOWN, true, OnConstSourceRecord<&CApp::LayerDown>},
    {CMD_FIT_LAYER_TO_CANVAS, true, OnSourceRecord<&CApp::FitLayerToCanvas>},
    {CMD_GET_MEDIA_POSITION, true, OnSourceRecord<&CApp::GetMediaPosition>},
    {CMD_SET_MEDIA_POSITION, true, OnConstSourceRecord<&CApp::SetMediaPosition>},
    {CMD_GET_PLAYBACK_FLAGS, true, OnSourceRecord<&CApp::GetPlaybackFlags>},
    {CMD_SET_PLAYBACK_FLAGS, true, OnConstSourceRecord<&CApp::SetPlaybackFlags>},
    {CMD_GET_TEXT_SOURCE, true, OnSourceRecord<&CApp::GetTextSource>},
    {CMD_SET_TEXT_SOURCE, true, OnConstSourceRecord<&CApp::SetTextSource>},
    {CMD_GET_SOURCE_NAME, true, OnSourceRecord<&CApp::GetSourceName>},
    {CMD_SET_SOURCE_NAME, true, OnConstSourceRecord<&CApp::SetSourceName>},
    {CMD_REMOVE_SOURCE, true, OnConstSourceRecord<&CApp::RemoveSource>},
    {CMD_FIND_SOURCE, true, [](CApp& app, void* r) -> int64_t { return app.FindSource(Record<SourceDesc>(r)) ? 1 : 0; }},
    {CMD_GET_OPTIONS_OBJECT, true, [](CApp& app, void* r) -> int64_t {
         // A pointer to the live options object, so changes made through it take effect without
         // another command.
         Record<CAppOptions*>(r) = &app.Options();
         return 1;
     }},
    {CMD_GET_RESTREAM_PRESET, true, [](CApp&, void* r) -> int64_t {
         // The lock lasts until the handler returns, so it covers the copy into the record as well
         // as the call that fetches the preset.
         CAutoLock lock(StreamPresetLock());
         Record<StreamPreset>(r) = GetRestreamPreset();
         return 1;
     }},
    {CMD_SET_RESTREAM_PRESET, true, [](CApp&, void* r) -> int64_t {
         // The same lock guards the reading side, so a reader that takes it sees either the old
         // preset or the new one, not a mixture.
         CAutoLock lock(StreamPresetLock());
         SetRestreamPreset(Record<StreamPreset>(r));
         return 1;
     }},
    {CMD_SET_CANVAS_SIZE, true, [](CApp& app, void* r) -> int64_t {
         app.SetCanvasSize(Record<SizeI>(r));
         return 1;
     }},
    {CMD_GET_NOTIFIER_LAYOUT, true, [](CApp& app, void* r) -> int64_t {
         app.GetNotifierLayout(Record<NotifierLayoutQuery>(r));
         return 1;
     }},
    {CMD_SET_NOTIFIER_LAYOUT, true, [](CApp& app, void* r) -> int64_t {
         app.SetNotifierLayout(Record<NotifierLayoutQuery>(r));
         return 1;
     }},
    {CMD_UPDATE_NOTIFIER_ITEMS, true, [](CApp& app, void* r) -> int64_t {
         app.UpdateNotifierItems(Record<NotifierImageRequest>(r));
         return 1;
     }},
    {CMD_SHOW_NOTIFICATION_PREVIEW, false, [](CApp&, void*) -> int64_t {
         // There may be no notifier; then nothing is shown and the answer is still 1.
         if (vcapture::INotifier* notifier = vcapture::getNotifier()) notifier->show(true);
         return 1;
     }},
    {CMD_HIDE_NOTIFICATION_PREVIEW, false, [](CApp&, void*) -> int64_t {
         if (vcapture::INotifier* notifier = vcapture::getNotifier()) notifier->show(false);
         return 1;
     }},
    {CMD_GET_OPTIONS, true, [](CApp& app, void* r) -> int64_t {
         app.GetOptions(Record<OptionList>(r));
         return 1;
     }},
    {CMD_SET_OPTIONS, true, [](CApp& app, void* r) -> int64_t {
         app.SetOptions(Record<OptionList>(r));
         return 1;
     }},
    {CMD_EFFECTS_DIALOG_CLOSED, false, [](CApp& app, void*) -> int64_t {
         app.OnEffectsDialogClosed();
         return 1;
     }},
};

// Taking the array by reference keeps its length, so a row added to a table is searched without a
// count to update.
template <size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t code) {
    const auto it = std::find_if(std::begin(rows), std::end(rows), [code](const Row& row) { return row.code == code; });
    // Null stands for an unknown code; Dispatch turns it into the default answer, and the Has
    // functions turn it into false.
    return it == std::end(rows) ? nullptr : it;
}

// The same search over a bare list of codes, used for the two marking lists.
template <size_t N>
bool Contains(const uint32_t (&codes)[N], uint32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Called from inside the catch blocks, while the exception that owns the text still exists. The
// box has no owner window.
void ShowError(const char* text) {
    platform::ui::MessageBox(platform::ui::kNoWindow, text, "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

// Runs the row's handler and the mark; `nothing` is the answer when nothing ran or it failed.
int64_t Dispatch(const Row* row, CApp* app, void* record, bool marks, int64_t nothing) {
    // A null record is refused only for rows that read one: with a null record ACTION_QUIT still
    // runs, while ACTION_ADD_TEXT gives `nothing`.
    if (!app || !row || (row->readsRecord && !record)) return nothing;
    int64_t result = nothing;
    try {
        result = row->handler(*app, record);
    } catch (const CKVExcept& e) {
        // CKVExcept gives its text through Message(), so it has a catch of its own ahead of the
        // general ones.
        ShowError(e.Message());
        // Leaving here skips the mark below, as do the other two catches.
        return nothing;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return nothing;
    } catch (...) {
        // Catches whatever else a handler may throw, so that no exception from a handler reaches
        // the sender.
        ShowError("Unknown error occurred");
        return nothing;
    }
    // The mark comes after the handler, so OnProjectChanged sees the finished change. It depends
    // on the code and on a normal return, not on the result. It stands outside the try, so an
    // exception it throws goes on to the caller.
    if (marks) app->OnProjectChanged(true);
    return result;
}

}  // namespace

// These four questions are answered from the tables alone: nothing is run, and no application
// object is needed.
bool ActionMarksProject(uint32_t code) { return Contains(kMarkingActions, code); }
bool CommandMarksProject(uint32_t code) { return Contains(kMarkingCommands, code); }
bool HasActionHandler(uint32_t code) { return FindRow(kActions, code) != nullptr; }
// Being handled and marking the project are separate facts: CMD_GET_PROJECT has a row here but is
// not in kMarkingCommands.
bool HasCommandHandler(uint32_t code) { return FindRow(kCommands, code) != nullptr; }

// The application object arrives as the untyped context, which must have been made from a CApp
// pointer for the cast to give the same object back. A null context is refused in Dispatch.
int64_t CApp::OnAction(uint32_t code, void* context, void* record) {
    platform::ui::CheckOnGuiThread();
    return Dispatch(FindRow(kActions, code), static_cast<CApp*>(context), record, ActionMarksProject(code), 0);
}

int64_t CApp::OnCommand(uint32_t code, void* context, void* record) {
    platform::ui::CheckOnGuiThread();
    // The default is 1 here, where actions use 0. CMD_GET_CHANNEL with a null record therefore
    // answers 1, because its handler never ran, while a bad index in a proper record answers 0.
    return Dispatch(FindRow(kCommands, code), static_cast<CApp*>(context), record, CommandMarksProject(code), 1);
}

}  // namespace kestrava
