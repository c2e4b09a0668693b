// The add-web-page and add-IP-camera handlers, and the list of such sources that wait for their
// recent-source picture. Both sources fill the canvas and send their sound to the given scene's
// mixer; while a project is being restored they are neither started nor listed as pending.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "app/commands/scene_capture_context.h"
#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/url_parts.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/web_browser_source.h"

namespace kestrava {

namespace {

// Seconds after its first picture before a source's recent-source picture is taken.
constexpr int32_t kWebPagePictureDelay = 5;
constexpr int32_t kIpCameraPictureDelay = 0;

constexpr char kNoName[] = "[no name]";

bool IsFileUrl(const CUrlParts& parts) { return strcasecmp(parts.scheme.c_str(), "file") == 0; }

// Host alone for the ports a browser leaves out, else host:port.
std::string PageNameOf(const CUrlParts& parts) {
    if (!parts.hostName.empty()) {
        const std::string& port = parts.port;
        if (port == "0" || port == "80" || port == "443") return parts.hostName;
        return parts.hostName + ":" + parts.port;
    }
    // A path that ends in a folder names no file: a layer needs a name the lists can show.
    const size_t slash = parts.urlPath.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? std::string() : parts.urlPath.substr(slash + 1);
    return file.empty() ? kNoName : file;
}

// A camera's port says which of its services is shown, so only an unknown one ("0") is left out.
std::string CameraNameOf(const CUrlParts& parts) {
    if (parts.hostName.empty()) return kNoName;
    return parts.port == "0" ? parts.hostName : parts.hostName + ":" + parts.port;
}

bool IsRestoring(const SourceDesc& request) { return (request.flags & kSourceFlagRestoring) != 0; }

}  // namespace

vcapture::ICaptureSource* CApp::AddUrl(SourceDesc& request, vcapture::ICaptureContext* context,
                                       acapture::CAudioContext* audio) {
    const CUrlParts parts(request.path);
    if (parts.hostName.empty() && !(IsFileUrl(parts) && !parts.urlPath.empty())) {
        g_logfile.PrintW("Couldn't add source: unrecognized URL");
        return nullptr;
    }
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindWebPage);
        if (!source) return nullptr;
        source->setPath(request.path.c_str());
        if (!audio) audio = GetActiveAudioContext();
        if (auto* page = dynamic_cast<vcapture::IWebBrowserSource*>(source))
            page->setMixer(audio ? audio->getMixer() : nullptr);
        source->setName(request.name.empty() ? PageNameOf(parts).c_str() : request.name.c_str());
        ApplyIdRule(request, *source);
        FillCanvasWithLayer(source->getLayer());
        if (!IsRestoring(request)) {
            source->start();
            AddPendingRecent(*source, kWebPagePictureDelay);
        }
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Exception: %s", e.Message());
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddIpCam(SourceDesc& request, vcapture::ICaptureContext* context,
                                         acapture::CAudioContext* audio) {
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindIpCamera);
        if (!source) return nullptr;
        source->setPath(request.path.c_str());
        if (!audio) audio = GetActiveAudioContext();
        if (auto* camera = dynamic_cast<vcapture::IIpCameraSource*>(source))
            camera->setMixer(audio ? audio->getMixer() : nullptr);
        source->setName(request.name.empty() ? CameraNameOf(CUrlParts(request.path)).c_str() : request.name.c_str());
        ApplyIdRule(request, *source);
        FillCanvasWithLayer(source->getLayer());
        if (!IsRestoring(request)) {
            source->start();
            AddPendingRecent(*source, kIpCameraPictureDelay);
        }
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Exception: %s", e.Message());
    }
    return source;
}

void CApp::AddPendingRecent(vcapture::ICaptureSource& source, int32_t delaySeconds) {
    CAutoLock lock(recentsLock_);
    pendingRecents_.push_back({static_cast<int64_t>(std::time(nullptr)), 0, delaySeconds, &source});
}

std::vector<PendingRecentSource> CApp::PendingRecentSources() {
    CAutoLock lock(recentsLock_);
    return pendingRecents_;
}

void CApp::DropPendingRecentsOf(const CScene& scene) {
    vcapture::ICaptureContext* context = CaptureContextOf(scene.videoContext);
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return;
    CAutoLock lock(recentsLock_);
    std::erase_if(pendingRecents_, [&](const PendingRecentSource& entry) {
        for (vcapture::ICaptureSource* source : capture::CollectionRange(*sources))
            if (source == entry.source) return true;
        return false;
    });
}

}  // namespace kestrava
