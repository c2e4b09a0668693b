// The workspace at start: the last project reopened with its scenes' sources rebuilt, or the
// default scene of a first run, and every scene's memory renderer, through which the composed
// frames reach the broadcaster, the virtual camera and snapshots.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "app/commands/layer_record.h"
#include "app/commands/scene_capture_context.h"
#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/registry.h"
#include "platform/ui/message_box.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

void ReportLoadFailure(const std::string& text) {
    g_logfile.PrintW("%s", text.c_str());
    platform::ui::MessageBox(platform::ui::kNoWindow, text, "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Position, then size, from every description that names the source by id and kind; the last
// one wins. Applied once all sources exist, so the add operations' own placement is overridden.
void ApplyGeometry(vcapture::ICaptureContext& context, const std::vector<SourceDesc>& descriptions) {
    vcapture::CVideoSources* sources = context.getSources();
    if (!sources) return;
    for (int32_t i = 0; i < sources->size(); ++i) {
        vcapture::ICaptureSource* source = sources->at(i);
        vcapture::CMMFLayer* layer = source ? source->getLayer() : nullptr;
        if (!layer) continue;
        for (const SourceDesc& description : descriptions) {
            if (description.id != source->getId()) continue;
            if (description.kind != CaptureTypeToSourceKind(source->getType())) continue;
            layer->setPosition({description.x, description.y});
            layer->setSize({description.width, description.height});
        }
    }
}

// The source the description names, made by its kind's add operation into the scene's contexts.
// Window captures, a media file's own sound track (it comes back with its file) and unknown kinds
// are passed over; sound sources give null.
vcapture::ICaptureSource* AddByKind(CApp& app, SourceDesc& description, vcapture::ICaptureContext& context,
                                    acapture::CAudioContext* audio) {
    switch (description.kind) {
    case kSourceWebcam: return app.AddWebcamFromDesc(description, &context);
    case kSourceImages: return app.AddImages(description, &context);
    case kSourceMediaFile: return app.AddVideoFile(description, &context, audio);
    case kSourceMonitor: return app.AddMonitor(description, &context);
    case kSourceText: return app.AddText(description, &context);
    case kSourceIpCamera: return app.AddIpCam(description, &context, audio);
    case kSourceWebPage: return app.AddUrl(description, &context, audio);
    case kSourceImagePlugin:
    case kSourceWebPlugin: return app.AddPluginSource(description, &context, audio);
    case kSourceMicrophone:
    case kSourceSystemAudio:
    case kSourceAudioFile:
        // The level the file holds (the default level for a file from before volumes were kept).
        if (acapture::ICaptureSource* sound = audio ? app.AddAudioInput(description, audio) : nullptr)
            sound->setVolume(static_cast<int32_t>(std::lround(description.volume * 100.0f)));
        return nullptr;
    default: return nullptr;
    }
}

}  // namespace

void CApp::CreateMemoryRenderer(vcapture::ICaptureContext& context) {
    // The canvas thread walks the renderers under its lock.
    CAutoLock lock(vcapture::CanvasLock());
    auto* renderer = dynamic_cast<vcapture::IMemoryRenderer*>(context.createRenderer(vcapture::kRendererMemory));
    if (!renderer) return;
    renderer->setFrameCallback(&MemoryRendererCallback, this);
    renderer->setFramesWantedPredicate(&FramesWanted);
}

int32_t CApp::FirstActiveScene() const {
    for (size_t i = 0; i < project_.scenes.size(); ++i) {
        ISceneVideo* video = project_.scenes[i]->videoContext;
        if (video && video->isActive()) return static_cast<int32_t>(i);
    }
    return 0;
}

void CApp::AddDefaultMicrophone() {
    acapture::CAudioContext* audio = project_.scenes.front()->audioContext;
    acapture::IAudioInputs* inputs = audio ? audio->getInputs(false) : nullptr;
    if (!inputs || inputs->size() == 0) return;
    SourceDesc microphone;
    microphone.kind = kSourceMicrophone;
    microphone.id = inputs->at(0)->getId();
    microphone.name = inputs->at(0)->getName();
    // With its device name the microphone is found again after a restart, and the add dialog
    // knows it as used.
    microphone.path = inputs->at(0)->getDisplayName();
    AddAudioInput(microphone, nullptr);
}

void CApp::SetupWorkspace() {
    g_logfile.PrintW("Setting up workspace");
    bool loaded = false;
    const std::string last = ReadRegistryString(kRegLastProject);
    if (FileExists(last)) {
        g_logfile.PrintW("Loading last project: \"%s\"", last.c_str());
        try {
            loaded = project_.Load(last);
            if (!loaded && !project_.refusal.empty())
                ReportLoadFailure("ERROR: Failed to load project file.\r\n\r\n" + project_.refusal);
        } catch (const CKVExcept& e) {
            ReportLoadFailure(std::string("ERROR: Failed to load project file.\r\n\r\n") + e.Message());
        } catch (...) {
            ReportLoadFailure("ERROR: Failed to load project from file\r\n\"" + last + "\"");
        }
    }
    if (project_.scenes.empty()) project_.AddScene(nullptr);

    if (loaded) {
        g_logfile.PrintW("Updating scenes");
        const int32_t active = FirstActiveScene();
        RestoreSceneSources();
        g_logfile.PrintW("Activating scene %d", active);
        project_.ActivateScene(active);
    } else {
        g_logfile.PrintW("First time run. Creating default scene.");
        std::vector<WebcamInfo> webcams;
        EnumWebcams(webcams);
        if (!webcams.empty()) {
            SourceDesc webcam;
            webcam.kind = kSourceWebcam;
            webcam.id = webcams.front().deviceId;
            webcam.name = webcams.front().name;
            webcam.path = webcams.front().devicePath;
            AddWebcamFromDesc(webcam, nullptr);
        }
        AddDefaultMicrophone();
        g_logfile.PrintW("Creating memory renderer for kestrava driver.");
        if (vcapture::ICaptureContext* first = CaptureContextOf(project_.scenes.front()->videoContext))
            CreateMemoryRenderer(*first);
        // A scene's audio starts with its activation: without it the default scene would have no
        // mixer, and recordings and streams, whose pictures follow the sound, would stay empty.
        project_.ActivateScene(0);
    }
    g_logfile.PrintW("Finished setting up work space.");
}

void CApp::RestoreSceneSources() {
    // Every scene gets its memory renderer, also one the file listed no sources for: without it
    // the scene could be neither recorded nor snapshot.
    for (size_t i = 0; i < project_.scenes.size(); ++i) {
        CScene* scene = project_.scenes[i].get();
        if (!scene) throw CKVExcept("NULL scene at index %d while loading project", static_cast<int32_t>(i));
        vcapture::ICaptureContext* context = CaptureContextOf(scene->videoContext);
        if (!context) continue;
        CreateMemoryRenderer(*context);
        const auto pending = project_.pendingSources.find(static_cast<int32_t>(i));
        if (pending == project_.pendingSources.end()) continue;
        for (SourceDesc description : pending->second) {
            description.flags |= kSourceFlagRestoring;
            vcapture::ICaptureSource* source = nullptr;
            try {
                source = AddByKind(*this, description, *context, scene->audioContext);
            } catch (const CKVExcept& e) {
                // The text handler reports nothing itself; the next description is still restored.
                ShowAddError(e);
            }
            description.flags &= ~static_cast<uint32_t>(kSourceFlagRestoring);
            vcapture::CMMFLayer* layer = source ? source->getLayer() : nullptr;
            if (!layer) continue;
            layer->setVisible(description.visible);
            layer->setCornerRadii(LayerCornersOf(description));
            RestoreLayerEffects(*layer, description.effects);
        }
        ApplyGeometry(*context, pending->second);
    }
}

vcapture::ICaptureSource* CApp::AddWebcamFromDesc(SourceDesc& description, vcapture::ICaptureContext* context) {
    WebcamInfo request;
    std::vector<WebcamInfo> webcams;
    EnumWebcams(webcams);
    if (webcams.empty()) return nullptr;
    const auto named = std::find_if(webcams.begin(), webcams.end(),
                                    [&](const WebcamInfo& webcam) { return webcam.name == description.name; });
    if (named != webcams.end()) {
        request.deviceId = named->deviceId;
        request.name = named->name;
        request.devicePath = named->devicePath;
        request.width = description.captureWidth;
        request.height = description.captureHeight;
        request.frameRate = description.frameRate;
    } else {
        // The first attached webcam stands in for one that is gone; the description takes it on.
        const WebcamInfo& first = webcams.front();
        description.id = request.deviceId = first.deviceId;
        description.name = request.name = first.name;
        description.path = request.devicePath = first.devicePath;
        description.captureWidth = request.width = 1280;
        description.captureHeight = request.height = 720;
        description.frameRate = request.frameRate = 30.0f;
    }
    if (request.deviceId.empty()) return nullptr;
    request.deferred = 1;
    return AddWebcam(request, context);
}

}  // namespace kestrava
