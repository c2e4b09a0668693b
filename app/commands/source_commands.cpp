// Listing what the user can add and what a scene holds, finding a source in any scene, and
// removing one from the active scene.
#include <algorithm>

#include "app/app.h"
#include "app/commands/audio_inputs.h"
#include "app/commands/scene_capture_context.h"
#include "app/commands/source_lookup.h"
#include "app/commands/source_plugins.h"
#include "app/services/scene_thumbnail_path.h"
#include "audio/audio_context.h"
#include "audio/audio_track.h"
#include "base/auto_lock.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/plugins/plugin_manager.h"

namespace kestrava {

namespace {

// The first record with the id (exact) and kind; copied into `record` when found.
bool TakeListed(const std::vector<SourceDesc>& list, SourceDesc& record) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const SourceDesc& entry) {
        return entry.id == record.id && entry.kind == record.kind;
    });
    // On a miss the record stays as it was, so FindSource can try the next list with the same id
    // and kind.
    if (found == list.end()) return false;
    record = *found;
    return true;
}

// Finds the source by pointer, since removal needs its index. It returns straight after remove(),
// so the loop never goes on over indices that have shifted. False means the source was not in the
// collection.
bool RemoveVideoSource(vcapture::CVideoSources& sources, vcapture::ICaptureSource* source) {
    for (int32_t i = 0; i < sources.size(); ++i) {
        if (sources.at(i) != source) continue;
        sources.remove(i);
        return true;
    }
    return false;
}

}  // namespace

void CApp::EnumPluginSources(std::vector<PluginSourceEntry>& list) {
    list.clear();
    for (int32_t i = 0; i < plugins_.getPluginCount(); ++i) {
        plugin::IPluginInstance* instance = plugins_.getPlugin(i);
        // The count and the plug-in are read in separate calls, so an index below the count can
        // still give null.
        if (!instance) continue;
        const int32_t type = instance->getType();
        if (type != plugin::kImageSource && type != plugin::kWebSource) continue;
        list.push_back({instance->getPluginName(), instance->getPluginId(), instance->getPluginProvider(),
                        type == plugin::kImageSource ? kSourceImagePlugin : kSourceWebPlugin});
    }
}

// Only webcams of the active scene are listed. The list is emptied first, so without a context or
// sources the caller gets an empty list, not stale entries.
void CApp::ListSceneWebcams(std::vector<WebcamInfo>& list) {
    list.clear();
    vcapture::ICaptureContext* context = GetActiveCaptureContext();
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return;
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*sources)) {
        if (!source || source->getType() != vcapture::kKindWebcam) continue;
        WebcamInfo& webcam = list.emplace_back();
        webcam.name = source->getName();
        webcam.deviceId = source->getId();
        // Size and rate are not read from the source here; zero stands in for them.
        webcam.width = webcam.height = 0;
        webcam.frameRate = 0.0f;
    }
}

// Starts the active scene's webcam again if it has stopped. The id must match exactly, and a
// running webcam is left alone.
void CApp::ReopenWebcam(const SourceDesc& record) {
    if (record.kind != kSourceWebcam) return;
    vcapture::ICaptureSource* webcam = FindVideoSource(GetActiveCaptureContext(), record.id, kSourceWebcam);
    if (webcam && !webcam->isRunning()) webcam->start();
}

// The record is both question and answer: its id and kind select the source, and the full listed
// entry overwrites it. Scenes are searched in project order, video before audio, and the first
// match ends the search.
bool CApp::FindSource(SourceDesc& record) {
    const size_t count = project_.scenes.size();
    std::vector<SourceDesc> list;
    // The size is read again on each pass: if three scenes shrink to two, the loop stops at index
    // 2 instead of reading past the end. Scenes added meanwhile are not visited.
    for (size_t i = 0; i < count && i < project_.scenes.size(); ++i) {
        CScene& scene = *project_.scenes[i];
        if (scene.videoContext) {
            ListSceneSources(list, scene.videoContext);
            if (TakeListed(list, record)) return true;
        }
        if (scene.audioContext) {
            ListSceneAudio(list, scene.audioContext);
            if (TakeListed(list, record)) return true;
        }
    }
    return false;
}

// Audio inputs are matched by type and path, everything else by id and kind. Both branches then
// reach the thumbnail check at the end.
void CApp::RemoveSource(const SourceDesc& record) {
    CScene& scene = ActiveScene();
    acapture::CAudioContext* audio = scene.audioContext;
    if (record.kind == kSourceMicrophone || record.kind == kSourceSystemAudio || record.kind == kSourceAudioFile) {
        if (audio) RemoveAudioSource(*audio, FindSameInput(*audio, SourceKindToAudioType(record.kind), record.path));
    } else {
        vcapture::ICaptureContext* context = CaptureContextOf(scene.videoContext);
        vcapture::ICaptureSource* source = FindVideoSource(context, record.id, record.kind, IdMatch::kIgnoringCase);
        if (source) {
            // This comes before the removal because the id is read from the source itself.
            if (source->getType() == vcapture::kKindExternal) ReleasePluginSource(plugins_, source->getId());
            {
                // The main loop's recent-source pass must never find the source once it is gone.
                CAutoLock lock(recentsLock_);
                std::erase_if(pendingRecents_, [&](const PendingRecentSource& entry) { return entry.source == source; });
                // The context cannot be null here, as the source was found through it.
                RemoveVideoSource(*context->getSources(), source);
            }
            // The sound of a video file goes with it.
            if (audio) {
                // The track is only noted inside the loop and removed after it, so the collection
                // does not change while it is being walked. The path compared is the record's, not
                // the video source's.
                acapture::ICaptureSource* companion = nullptr;
                for (acapture::ICaptureSource* track : capture::CollectionRange(*audio->getSources())) {
                    auto* media = dynamic_cast<acapture::CAudioTrack*>(track);
                    if (media && media->path_ == record.path) {
                        companion = media;
                        break;
                    }
                }
                if (companion) RemoveAudioSource(*audio, companion);
            }
        }
    }
    vcapture::ICaptureContext* context = CaptureContextOf(scene.videoContext);
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    // A scene left without video sources has nothing to picture, so its thumbnail goes too. This
    // also runs after an audio removal.
    if (!sources || sources->size() == 0) thumbnailDeleter_.Delete(SceneThumbnailPath(scene.id));
}

}  // namespace kestrava
