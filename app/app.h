#pragma once
// The application object: one per process. It owns the project, the options, the driver audio
// output and the link to the user interface; Run performs the start-up, runs the main loop on
// the process's first thread until the quit event is set, and shuts the core down; the
// destructor finishes the shut-down.
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/app_view.h"
#include "app/commands/source_previews.h"
#include "app/diagnostics.h"
#include "app/frame_handoff.h"
#include "app/services/recent_thumbnails.h"
#include "app/services/thumbnail_deleter.h"
#include "app/services/thumbnail_writer.h"
#include "app/tip_waiting_room.h"
#include "base/auto_lock.h"
#include "base/fit_inside.h"
#include "base/notifier_layout_query.h"
#include "base/option_entry.h"
#include "base/plugin_source_entry.h"
#include "base/preview_picture.h"
#include "base/scene_thumbnail_request.h"
#include "base/source_desc.h"
#include "base/webcam_info.h"
#include "platform/audio/wave_player.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/named_mutex.h"
#include "platform/sys/thread.h"
#include "platform/ui/window_handle.h"
#include "project/app_options.h"
#include "project/project.h"
#include "video/sources/plugins/plugin_manager.h"

class CAudioOutput;

namespace acapture {
class CAMixer;
class ICaptureSource;
}

namespace bcast {
class IStreamer;
}
struct StreamStats;
struct StreamStatusEvent;
namespace vcapture {
class CMMFLayer;
class ICaptureContext;
class ICaptureSource;
}

class ChatClient;

namespace kestrava {

class ChatTipGate;
class StreamerLink;

inline constexpr char kInstanceMutexName[] = "__KESTRAVA_APP_RUNNING_INSTANCE__";

class CApp {
public:
    CApp(IAppView& view, AppServices services = {},
         platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    virtual ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Start-up, main loop, first half of the shut-down; 0 when it returns normally. Start-up
    // failures are thrown as CKVExcept.
    int Run();
    // Stores the project's path as "Last Project" and ends the main loop at its next step; safe
    // from any thread.
    void Quit();
    // Asks the main loop to quit on a quit signal (only an atomic store; any thread). Nobody is there to
    // answer a question: the main loop saves a changed project only when "autosave" is on, then
    // quits; a second signal changes nothing.
    static void RequestQuitFromSignal();

    // The active scene's contexts; throw CKVExcept (with file and line) when the active index
    // names no scene.
    ISceneVideo* GetActiveVideoContext();
    acapture::CAudioContext* GetActiveAudioContext();

    // Before the project is replaced or the program ends: IDNO when nothing changed; with
    // "autosave" on, saves without asking (IDYES); else asks and saves on IDYES. Returns the
    // answer (IDYES, IDNO or IDCANCEL). A project without a file is always asked about, and a Yes
    // asks where to save it; no file saved there is IDCANCEL.
    int ConfirmSaveChanges();

    // The memory renderers' frame callback (canvas thread); does nothing unless this object
    // holds the instance mutex.
    void OnFrame(const vcapture::FrameReadyInfo& frame);
    // Milliseconds since the broadcaster's start stamp, for the audio blocks (mixer threads).
    int64_t GetTimeMs() { return handoff_.GetTimeMs(); }
    FrameHandoff& Handoff() { return handoff_; }

    // The folders snapshots and recordings are written to: the stored "snap_path" / "rec_path" as
    // it stands (an empty one included), else the default. A named folder that is missing is
    // created, so the first snapshot or recording is not lost (a failure is logged once).
    std::string GetSnapshotFolder();
    std::string GetRecordingFolder();

    CProject& Project() { return project_; }
    CAppOptions& Options() { return options_; }
    bool OwnsInstance() const { return ownsInstance_; }

    // True once the quit event is set; any thread.
    bool IsQuitting() const { return quit_.IsSet(); }
    // The plug-in host; the start-up's and shut-down's plug-in hooks load and release them.
    plugin::CPluginManager& Plugins() { return plugins_; }

    // The one application object, null outside its lifetime.
    static CApp* Instance();

    // The view's handlers (app/commands/dispatch.cpp): UI thread, one call at a time.
    static int64_t OnAction(uint32_t code, void* context, void* record);
    static int64_t OnCommand(uint32_t code, void* context, void* record);

    // The compositor context of the active scene; throws like GetActiveVideoContext, and gives
    // null when the scene's video is not a compositor context.
    vcapture::ICaptureContext* GetActiveCaptureContext();

    // Preview windows (app/commands/preview_windows.cpp), UI thread. Attach binds the window to
    // the scene (empty id: the active scene) with one window renderer, after taking it from every
    // other scene; an unknown scene does nothing. Detach removes the window's renderer from the
    // scene; an empty id or an unknown scene or window does nothing.
    void AttachPreviewWindow(const std::string& sceneId, platform::ui::WindowHandle window);
    void DetachPreviewWindow(const std::string& sceneId, platform::ui::WindowHandle window);
    // Before the scenes go: the canvas thread, which frees their contexts later, must not hold the
    // user interface's sinks once the user interface has ended.
    void DetachAllPreviewWindows();

    // Single-source previews (app/commands/source_previews.cpp), UI thread. Start shows the
    // request's source (webcam, monitor or window) in its window through the private context of
    // its (text, kind), made on the first start; Stop hands that context to the canvas thread.
    void StartSourcePreview(const SourcePreviewDesc& request);
    void StopSourcePreview(const SourcePreviewDesc& request);

    // Hands the active scene's canvas the path of its next frame, "<snapshot folder>/<local time as
    // YYYYMMDDhhmmss>.jpg", and plays the shutter sound (app/commands/snapshot.cpp); with Ctrl
    // held opens the folder instead.
    void TakeSnapshot();

    // Recording and stop-all (app/commands/recording.cpp), under the streams lock. SetRecording
    // starts the broadcaster's file recorder into "<recording folder>/<local time>.mp4" (ignored
    // while recording) or stops it; with Ctrl held it opens the folder instead.
    void SetRecording(bool start);
    bool IsRecording();
    // Streams waiting to restart are closed (their channels shown closed), then all are stopped.
    void StopAllStreams();

    // Adding capture sources (app/commands/add_capture_sources.cpp); null context = the active
    // scene's. Each returns the new source or null.
    vcapture::ICaptureSource* AddWebcam(WebcamInfo& request, vcapture::ICaptureContext* context);
    vcapture::ICaptureSource* AddMonitor(SourceDesc& request, vcapture::ICaptureContext* context);
    vcapture::ICaptureSource* AddWindow(SourceDesc& request);
    // Adding file, text, plug-in, page and IP-camera sources (app/commands/add_file_sources.cpp,
    // add_plugin_sources.cpp, add_address_sources.cpp); null contexts = the active scene's. Each
    // returns the new source or null; a source made before a failure stays in the scene. The
    // sound of a video file, page or IP camera goes to the given audio context's mixer.
    vcapture::ICaptureSource* AddImages(SourceDesc& request, vcapture::ICaptureContext* context);
    vcapture::ICaptureSource* AddVideoFile(SourceDesc& request, vcapture::ICaptureContext* context,
                                           acapture::CAudioContext* audio);
    // Its CKVExcept reaches the caller.
    vcapture::ICaptureSource* AddText(SourceDesc& request, vcapture::ICaptureContext* context);
    // The first loaded plug-in of the record's name and "external_id"; nothing when none matches.
    vcapture::ICaptureSource* AddPluginSource(SourceDesc& request, vcapture::ICaptureContext* context,
                                              acapture::CAudioContext* audio);
    vcapture::ICaptureSource* AddUrl(SourceDesc& request, vcapture::ICaptureContext* context,
                                     acapture::CAudioContext* audio);
    vcapture::ICaptureSource* AddIpCam(SourceDesc& request, vcapture::ICaptureContext* context,
                                       acapture::CAudioContext* audio);
    // Lays the layer over the whole of the active scene's canvas; nothing without either.
    void FillCanvasWithLayer(vcapture::CMMFLayer* layer);
    // A copy of the web pages and IP cameras waiting for their recent-source picture.
    std::vector<PendingRecentSource> PendingRecentSources();
    // The webcams the user can add; only the first call of a run writes log lines.
    void EnumWebcams(std::vector<WebcamInfo>& list);
    // One record per video source of the scene (null: the active scene), the first source of the
    // collection with the highest z-order (app/commands/scene_sources.cpp).
    void ListSceneSources(std::vector<SourceDesc>& list, ISceneVideo* video);
    // Source lists, lookup and removal (app/commands/source_commands.cpp), UI thread.
    // The image (kind 9) and web (kind 10) plug-ins' sources the user can add, in load order.
    void EnumPluginSources(std::vector<PluginSourceEntry>& list);
    // The active scene's webcam sources: name and id text only.
    void ListSceneWebcams(std::vector<WebcamInfo>& list);
    // Starts the active scene's webcam source of the record's id when it is not running.
    void ReopenWebcam(const SourceDesc& record);
    // The first listed source of any scene, in scene order, video before audio, with the record's
    // id and kind: copied whole into the record. False, the record unchanged, when none has it.
    bool FindSource(SourceDesc& record);
    // Removes the active scene's audio input the record names (kinds 12-14, by path), or its video
    // source of the record's kind whose id matches letter case aside, with the plug-in's closing
    // notice, its pending recent entry and a video file's sound track. A scene left without video
    // sources has its thumbnail deleted in the background.
    void RemoveSource(const SourceDesc& record);

    // Scene thumbnails (app/commands/scene_thumbnails.cpp), UI thread. Fills the request's path;
    // a scene with sources whose context is active or starting gets its picture written in the
    // background, one that is inactive keeps its file, and an unknown scene or one without
    // sources has its file deleted.
    void UpdateSceneThumbnail(SceneThumbnailRequest& request);
    // Recent web pages and IP cameras (app/commands/recent_sources.cpp). The main loop's pass at
    // `now` (seconds since 1970) under the recents lock; the lists for the address dialogs, newest
    // first, each record's "thumbnail" the address's picture path whether it exists or not.
    void UpdateRecentThumbnails(int64_t now);
    void ListRecentSources(int32_t list, std::vector<SourceDesc>& records);

    // The canvas panel's view commands on a source of the active scene (app/commands/
    // source_view_commands.cpp), UI thread. Scroll, pan and size serve the first source with the
    // record's id (exact) and kind; a miss, a missing or unreadable property or a zero size
    // changes nothing. ScrollSource: "scroll" codes 1-4 scroll a web page (record kind 8 only),
    // 5 and 6 zoom the layer's source rectangle in and out around its centre, never below a
    // twentieth of the source's width and never past the whole source. PanSource: "pan" (dx, dy)
    // moves the source rectangle against the movement, inside the source.
    void ScrollSource(const SourceDesc& record);
    void PanSource(const SourceDesc& record);
    // The source's native size into the record.
    void GetSourceSize(SourceDesc& record);
    // Hands the picture to the first window renderer of any scene bound to the record's window;
    // nothing for a missing field or a window no renderer uses.
    void ShowPreviewPicture(const PreviewPicture& picture);
    // The active scene's first webcam with the record's id opens its device settings, owned by
    // the main window; the record's kind is not looked at.
    void ShowWebcamProperties(const SourceDesc& record);
    // Scene preview pixels per canvas pixel, across and down; zeros without an active canvas or a
    // main window.
    std::array<double, 2> GetPreviewScale();

    // Scene commands (app/commands/scene_commands.cpp), UI thread. AddScene appends a scene with
    // the "canvas_res" canvas (else 1280x720), activates it and gives it its memory renderer; a
    // CKVExcept is logged and shown. DeleteScene deletes the scene's thumbnail in the background
    // and releases its plug-in sources; the only scene is emptied instead, and the active scene
    // stays the one it was (the next one when the active scene itself goes). ActivateScene does
    // nothing for the active scene while the number of scenes is unchanged; else it activates the
    // scene, pauses the other scenes' plug-in sources and resumes its own, and 100 ms later tells
    // the main window (WM_SCENE_ACTIVATED: new index, previous index). The three run one at a
    // time whichever threads call them, so the scene list and the active scene stay one.
    void AddScene();
    void DeleteScene(int32_t index);
    void ActivateScene(int32_t index);
    // Pause or resume every plug-in image source of the scene (by index), or close those of the
    // context, in every image and web plug-in; failures are logged and the scene work goes on.
    void PauseScenePlugins(int32_t index, bool pause);
    void ReleaseScenePlugins(ISceneVideo* video);

    // Layer commands (app/commands/layer_commands.cpp), UI thread. Each serves the active scene's
    // first video source with the record's id (exact) and kind, the name commands the first with
    // its id alone; no such source leaves the record as it was, except that GetMediaPosition
    // always answers zeros first and GetPlaybackFlags clears its bits first.
    void GetLayerGeometry(SourceDesc& record);
    // Also fills the record's native size, and tells every plug-in the new place.
    void SetLayerGeometry(SourceDesc& record);
    // Hiding pauses the source id in every image and web plug-in; showing resumes it.
    void SetLayerVisible(const SourceDesc& record);
    void GetLayerVisible(SourceDesc& record);
    // One place towards the front, bounded by the scene's number of sources; or towards the back.
    void LayerUp(const SourceDesc& record);
    void LayerDown(const SourceDesc& record);
    // The layer over the whole canvas; the record gets its new place and size.
    void FitLayerToCanvas(SourceDesc& record);
    // Video files only (ms); failures leave zeros.
    void GetMediaPosition(SourceDesc& record);
    // Video files only; a position beyond the file's length changes nothing. An audio file of the
    // record's name moves with it.
    void SetMediaPosition(const SourceDesc& record);
    // Paused, looping and running bits; audio sources (by name, track and kind) when no video
    // source matches: muted and looping.
    void GetPlaybackFlags(SourceDesc& record);
    // A video source neither paused nor running afterwards is started.
    void SetPlaybackFlags(const SourceDesc& record);
    void GetTextSource(SourceDesc& record);
    void SetTextSource(const SourceDesc& record);
    void GetSourceName(SourceDesc& record);
    void SetSourceName(const SourceDesc& record);

    // Workspace set-up at start (app/workspace_setup.cpp), first thread, before the user
    // interface runs: reopens "Last Project" and rebuilds its scenes' sources, or on a first run
    // makes the default scene; attaches the memory renderers whose frames feed the broadcaster
    // and the virtual camera.
    void SetupWorkspace();
    // Gives every scene its memory renderer and rebuilds its sources from the project's pending
    // lists. Throws CKVExcept for a missing scene entry.
    void RestoreSceneSources();
    // Adds the webcam the description names (by name), else the first attached one, which the
    // description then takes; deferred start. Null when no webcam is attached.
    vcapture::ICaptureSource* AddWebcamFromDesc(SourceDesc& description, vcapture::ICaptureContext* context);
    // Adds a memory renderer to the context with this object's frame callback and the
    // frames-wanted predicate.
    void CreateMemoryRenderer(vcapture::ICaptureContext& context);

    // Audio inputs and the scenes' mixers (app/commands/audio_commands.cpp), UI thread; a null
    // context is the active scene's. AddAudioInput gives the scene's source of the same input
    // (started again) when it has one, else a new started source; null when none can be made.
    acapture::ICaptureSource* AddAudioInput(const SourceDesc& request, acapture::CAudioContext* context);
    // One record per audio source, in the context's order; returns the context's source count.
    int32_t ListSceneAudio(std::vector<SourceDesc>& list, acapture::CAudioContext* context);
    // The input devices of the active scene's list; only the first call of a run writes log lines.
    void EnumAudioInputs(std::vector<SourceDesc>& list);
    // Every scene's mixer, mute-all.
    bool GetGlobalMute();
    void SetGlobalMute(bool muted);
    // Tracks of the active scene's mixer, named by the record's source number. A mute keeps the
    // record's volume for the unmute and for GetTrackVolume while the track is silent.
    bool IsTrackMuted(const SourceDesc& track);
    void SetTrackMute(SourceDesc& track);
    void GetTrackVolume(SourceDesc& track);
    // A volume of exactly 0 becomes 0.001, in the record too: only a mute makes a track silent.
    void SetTrackVolume(SourceDesc& track);

    // Project commands and autosave (app/commands/project_commands.cpp), UI thread. Deferred:
    // the change rule, then the autosave timer; not deferred: save now.
    void OnProjectChanged(bool deferred);
    void SaveProjectAs(const std::string& path);
    // Replaces the project with the file's after the save question, rebuilds the scenes and
    // activates the first active one; the open file again does nothing.
    void OpenProject(const std::string& path);
    // The autosave timer's procedure; finds the object through Instance().
    static void AutosaveTimerProc();

    // Broadcast channels (app/commands/channel_commands.cpp).
    bool IsStreaming();
    bool SetChannel(const ChannelQuery& query);
    // Stops the channel's stream (its entry stays), then removes the channel; false for an index
    // out of range.
    bool RemoveChannel(int32_t index);
    // Refuses a stream whose address is no ingest address (bcast::IngestUrlProblem).
    bool StartChannelStream(const StreamChannel& channel);
    // Streams lock held: adds the channel's stream as one that never opens, in the error state
    // with the reason as its text, and logs the reason with the address masked.
    void RefuseChannelStream(StreamChannel& channel, const StreamSettings& settings, const std::string& problem);
    // Streams lock held: true (and logged) when the channel's stream was added with an address
    // that is no ingest address, so it must not start.
    bool RefusesStreamAddress(const StreamChannel& channel);
    // Both take channel indices and reach the broadcaster through the channel's stream index.
    void SetChannelState(const ChannelStateChange& change);
    void GetChannelState(ChannelState& state);
    int32_t CountActiveStreams();
    // Whole seconds the broadcaster has been sending while streaming; else 0.
    int64_t GetStreamTime();
    // Puts a broadcaster in place of the current one (null: none), under the streams lock; the
    // old one is deleted as OnStreamMessage deletes it, without telling the user interface.
    void AttachStreamer(std::shared_ptr<bcast::IStreamer> streamer);
    // True while a stream-starter thread exists.
    bool IsStartingStreams() const { return !starterIdle_.IsSet(); }

    // Stream control (app/commands/stream_control.cpp). The streams lock must be held around
    // CreateStreamer, which makes the broadcaster unless one exists.
    void CreateStreamer();
    // UI thread: starts the stream-starter thread; false when nothing can start or one runs.
    bool StartStreams();
    // Stream-starter thread: makes the broadcaster unless one exists (a recording's, say), adds the
    // stream of every channel that has none in it yet and starts every active channel's stream
    // that is not running. Returns early once `stop` is asked for, between streams.
    void StartActiveStreams(const platform::sys::StopToken& stop);

    // Stream events (app/commands/stream_events.cpp). The status callback and PostStreamEvent
    // run on engine threads and take no lock; the rest runs on the UI thread.
    static void OnStreamerStatus(int32_t kind, const StreamStatusEvent& event, void* context);
    void PostStreamEvent(int32_t id, int32_t state, const std::string& text, const StreamStats* stats);
    void OnStreamMessage(int32_t id, int32_t code, const std::string& text);
    // Stream index (not channel index); true when a broadcaster with an active stream exists.
    bool StopOrRestartStream(int32_t index);
    // The channel's stream index in the broadcaster; -1 for an index out of range.
    int32_t StreamIndexOfChannel(int32_t channel) const;

    // Usage events for the main loop's sender; any thread.
    struct AnalyticsEvent {
        std::string category;
        std::string action;
        std::string label;  // empty = none
    };
    void QueueAnalyticsEvent(const std::string& category, const std::string& action, const char* label);
    // Takes the oldest queued event; false when none is queued.
    bool TakeAnalyticsEvent(AnalyticsEvent& event);

    // Cancels a pending autosave (UI thread): every change notification, the save command, the
    // save question and the quit action do.
    void KillAutosaveTimer();

    // Program options (app/commands/options_commands.cpp), UI thread. GetOptions fills the value
    // of every entry by its key (flags as "1" or "0", the canvas size and frame rate from the
    // first scene's canvas, any other key from the named values, never creating one); SetOptions
    // stores every entry, writes "options.xml", then applies the canvas options.
    void GetOptions(OptionList& list);
    void SetOptions(const OptionList& list);
    // "canvas_res" ("<width>x<height>") and "canvas_fps" to every scene; texts that do not parse
    // are ignored.
    void ApplyCanvasOptions();
    // Every scene's canvas of another size gets this one, each change marking the project; sizes
    // no canvas can have are refused.
    void ResizeAllCanvases(int32_t width, int32_t height);
    // ResizeAllCanvases, then tells every image and web plug-in the size (also when unchanged).
    void SetCanvasSize(const SizeI& size);
    // The active scene's post-effects drop what they loaded for the effects dialog's previews.
    void OnEffectsDialogClosed();

    // The tip-notification overlay (app/commands/notifier_commands.cpp); each does nothing while
    // there is no overlay. Set lays the items out again when the area's size changed; Update gives
    // the first picture item and every provider's last rule for any amount the picture, when its
    // file exists.
    void GetNotifierLayout(NotifierLayoutQuery& query);
    void SetNotifierLayout(const NotifierLayoutQuery& query);
    void UpdateNotifierItems(const NotifierImageRequest& request);
    // Pictures scaled to fit the area and centred; the first text line at its top, later ones at
    // its bottom, each 7 % of its width high.
    void LayoutNotifier();

    // Tip notifications (app/tip_notifications.cpp). The chat client's tip callback (its thread):
    // the tip ("u": nick, "tokens": amount digits; the kind is not looked at) is shown by the rule
    // of the first active provider, read from the project at that moment. A tip that comes
    // before InitChatNotifier has given the overlay its items waits until that has run.
    void OnChatTip(uint8_t kind, const std::map<std::wstring, std::wstring>& values);
    // One notification of the notifier's items with the picture and the two texts, playing for
    // `durationMs`; any thread. Logs and shows nothing while there is no notifier.
    void ShowTipNotification(const std::string& picture, const std::string& amount, const std::string& text,
                             uint32_t durationMs);
    // Writes each default picture "img0N.gif" missing from the user data folder; never replaces a
    // file, ignores failures.
    void ExtractNotifierGifs();
    // Stops the chat client (waiting up to 3000 ms; one that overruns is logged and let go, its
    // tips reaching nothing from then on), then starts one for the first active provider with a
    // user. Main thread at start, UI thread for the settings command.
    void UpdateChatClient();
    // Once, on the main loop: the default pictures, a default provider for a project without
    // one, and the notifier's default items and area when it has no items.
    void InitChatNotifier();

private:
    // One tip by the rules of the first active provider, now.
    void ShowTip(const WaitingTip& tip);
    // The index the user interface knows a stream by: the channel whose stream index it is, the
    // recorder's own index, or -1 when no channel has it.
    int32_t UiIndexOfStream(int32_t stream) const;
    void PostToMainWindow(uint32_t message, int32_t stream, intptr_t lParam);
    // Streams lock held: makes the broadcaster unreachable from the canvas and mixer threads,
    // then deletes it here, once their short holds are gone.
    void DestroyStreamer();
    // Streams lock held, once nothing is left to wait for: every stream shown closed, the
    // broadcaster deleted, the user interface told, and every channel without a stream.
    void EndStreamer();
    // Streams lock held: the one place that decides the broadcaster's end, whichever way its last
    // output went (its closed event, a channel stopped or set closed, every stream stopped). Once
    // no stream holds an engine output or waits to restart and nothing records, it ends
    // (EndStreamer); true when it did.
    bool EndStreamerWhenIdle();
    // Streams lock held, after a channel's error: when every channel of the broadcast has failed,
    // one box names each with its reason (once, until a channel goes live or the broadcast ends):
    // a broadcast that reaches no one must not look live.
    void ReportFailedBroadcast();
    // Streams lock held: the stream of a channel that has none in the broadcaster yet; false
    // when the channel cannot have one (no preset, no address).
    bool AddChannelStream(StreamChannel& channel);
    // The "stream" usage event of a channel whose stream starts.
    void QueueStreamUsage(const StreamChannel& channel);
    // Asks the stream starter to stop and waits for it: it uses this object.
    void StopStreamStarter();
    void InstallStreamer(std::shared_ptr<bcast::IStreamer> streamer);
    kestrava::CScene& ActiveScene();
    void InitOutputFolders();
    std::string OutputFolder(const char* name, std::string (*defaultFolder)());
    // Step 2 of UpdateChatClient, also at the end of the application: no tip of a client let
    // go reaches this object once it returns.
    void StopChatClient();
    void AcquireInstance();
    void CheckAudioDriver();
    void ReplaceStaleInstance();
    void InitializeResources();
    void SetupWorkspaceUnlessShift();
    // The first scene whose video context is active; 0 when none is.
    int32_t FirstActiveScene() const;
    vcapture::ICaptureSource* AddImagePluginSource(plugin::IPluginInstance* plugin, SourceDesc& request,
                                                   vcapture::ICaptureContext* context);
    vcapture::ICaptureSource* AddWebPluginSource(plugin::IPluginInstance* plugin, const SourceDesc& request,
                                                 vcapture::ICaptureContext* context, acapture::CAudioContext* audio);
    // Under the recents lock; delay in seconds.
    void AddPendingRecent(vcapture::ICaptureSource& source, int32_t delaySeconds);
    // The scene's sources leave the pending recent list before the scene destroys them.
    void DropPendingRecentsOf(const CScene& scene);
    // A first run's microphone: the first input of the first scene's list, into the active scene.
    void AddDefaultMicrophone();
    // The active scene's mixer; null without one.
    acapture::CAMixer* ActiveMixer();
    void RunMainLoop();
    void ShutDown();
    void WriteStreamStatistics(int64_t now);

    platform::sys::NamedMutex instance_;
    bool ownsInstance_ = false;
    platform::sys::Event quit_{true, false};
    CProject project_;
    IAppView& view_;
    std::shared_ptr<CAudioOutput> driverOutput_;  // every scene's mixed sound reaches it through the audio routes
    CAppOptions options_;
    AppServices services_;
    platform::sys::IClock& clock_;
    FrameHandoff handoff_{clock_};
    CDiagnostics diagnostics_;
    std::shared_ptr<StreamerLink> streams_;  // the link to the broadcaster, while one exists (streamsLock_)
    std::shared_ptr<bcast::IStreamer> streamer_;  // the broadcaster, while one exists (streamsLock_)
    platform::sys::Event starterIdle_{true, true};  // reset by StartStreams, set by the thread as its last step
    platform::sys::Thread streamStarter_;            // UI thread
    std::string lastStreamError_;                    // UI thread, under streamsLock_
    bool failedBroadcastShown_ = false;              // UI thread, under streamsLock_
    CriticalSection streamsLock_;
    SourcePreviewMap sourcePreviews_;  // UI thread
    platform::audio::WavePlayer shutterSound_;  // UI thread
    CriticalSection recentsLock_;
    std::vector<PendingRecentSource> pendingRecents_;  // under recentsLock_, oldest first
    CriticalSection analyticsLock_;
    std::deque<AnalyticsEvent> analyticsQueue_;  // oldest first, under analyticsLock_
    uintptr_t autosaveTimer_ = 0;                 // UI thread
    plugin::CPluginManager plugins_;
    bool webcamsFirstCall_ = true;                // UI thread
    CriticalSection scenesLock_;                  // AddScene, DeleteScene, ActivateScene; taken before the canvas lock
    size_t lastSceneCount_ = 0;                   // scenes at the last ActivateScene; scenesLock_
    ThumbnailDeleter thumbnailDeleter_;           // UI thread
    ThumbnailWriter thumbnailWriter_;             // UI thread
    bool audioInputsFirstCall_ = true;            // UI thread
    // Each mixer's track volumes from before SetTrackMute muted them; a mixer's entry goes with
    // its scene (CProject::beforeSceneDeleted). UI thread.
    std::map<const acapture::CAMixer*, std::map<int32_t, float>> keptVolumes_;
    uint64_t scenesDeleted_ = 0;                  // UI thread; tells a load that replaced the scenes
    CriticalSection chatLock_;                    // replacing and stopping the chat client
    std::unique_ptr<ChatClient> chatClient_;      // the running client, or null (chatLock_)
    std::shared_ptr<ChatTipGate> chatTipGate_;    // what that client's tips pass through (chatLock_)
    TipWaitingRoom tipRoom_;                      // tips that came before InitChatNotifier
};

// The sink a video file hands its sound to (the file's sender thread): plain blocks go to the
// mixer (an acapture::IAudioMixer) under the block's track, flagged ones mute, unmute or remove
// that track. Null packets or mixers do nothing.
void VideoFileAudioCallback(const void* packet, void* mixer);

// The program's concrete application object.
class CKestrava final : public CApp {
public:
    using CApp::CApp;
    ~CKestrava() override;
};

}  // namespace kestrava
