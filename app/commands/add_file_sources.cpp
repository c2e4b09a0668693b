// The add-images, add-video-file and add-text handlers, and the sink that carries a video file's
// sound into its scene's mixer. A missing file adds nothing; each handler starts its source,
// also while a project is being restored.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "app/commands/picture_file_check.h"
#include "audio/audio_context.h"
#include "audio/audio_track.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/param.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/text_source.h"

namespace kestrava {

namespace {

// The sound a video file hands to its sink: 16-bit stereo at 44100 Hz, 1024 samples a block.
constexpr vcapture::SinkFormat kVideoFileSound{44100, 2, 16, 1024};

// Flag bits of a sound block: anything but plain samples changes the track.
enum : uint32_t { kBlockRemoveTrack = 1, kBlockMuteTrack = 2, kBlockUnmuteTrack = 4 };

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

SizeI SizeOf(const vcapture::ICaptureSource& source) { return {source.getSize()->width, source.getSize()->height}; }
SizeI SizeOf(const vcapture::CMMFLayer& layer) { return {layer.getSize().width, layer.getSize().height}; }
bool HasArea(SizeI size) { return size.width != 0 && size.height != 0; }

// The first text of the key as a decimal integer: white space before it skipped, anything after
// the digits ignored. No digits, or a number a 32-bit integer cannot hold, gives nothing.
std::optional<int32_t> LeadingInteger(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\r\n\v\f");
    if (at == std::string::npos) return std::nullopt;
    if (text[at] == '+') ++at;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The slideshow's pictures and their pace, set before the source starts, which reads them.
void SetSlideshowParams(vcapture::ICaptureSource& source, const SourceProperties& properties) {
    if (const auto images = properties.find("images"); images != properties.end()) {
        capture::IParam param("images");
        param.setList(images->second);
        source.setParam(param);
    }
    const auto interval = properties.find("interval");
    if (interval == properties.end()) return;
    const std::string text = interval->second.empty() ? std::string() : interval->second.front();
    const std::optional<int32_t> value = LeadingInteger(text);
    if (!value) {
        g_logfile.PrintW("Slideshow interval \"%s\" is no 32-bit number: not set", text.c_str());
        return;
    }
    capture::IParam param("interval");
    param.setInt(*value);
    source.setParam(param);
}

}  // namespace

vcapture::ICaptureSource* CApp::AddImages(SourceDesc& request, vcapture::ICaptureContext* context) {
    if (!FileExists(request.path)) {
        g_logfile.PrintW("Couldn't add source: image file not found");
        return nullptr;
    }
    // A picture that would show nothing is named to the user and adds no layer; a slideshow
    // shows what it can of its files.
    if (!request.properties.contains("images")) {
        if (const std::optional<std::string> problem = PictureFileProblem(request.path)) {
            ShowAddError(CKVExcept("Cannot add the picture \"%s\".\n%s", request.path.c_str(), problem->c_str()));
            return nullptr;
        }
    }
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindImageFiles);
        if (!source) return nullptr;
        SetSlideshowParams(*source, request.properties);
        ApplyIdRule(request, *source);
        source->setName(request.name.c_str());
        source->setPath(request.path.c_str());
        source->start();
        vcapture::CMMFLayer* layer = source->getLayer();
        vcapture::CMMFCanvas* canvas = context->getCanvas();
        if (!layer || !canvas) return source;
        // A picture that fits keeps its own size; a larger one is fitted into the canvas.
        const vcapture::CanvasSize bounds = canvas->getSize();
        const SizeI frame = SizeOf(*source);
        const bool fits = HasArea(frame) && frame.width <= bounds.width && frame.height <= bounds.height;
        const SizeI size = fits ? frame : FitInside({bounds.width, bounds.height}, HasArea(frame) ? frame : SizeOf(*layer));
        CentreOnCanvas(*canvas, *layer, size);
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddVideoFile(SourceDesc& request, vcapture::ICaptureContext* context,
                                             acapture::CAudioContext* audio) {
    if (!FileExists(request.path)) {
        g_logfile.PrintW("Couldn't add source: video file not found");
        return nullptr;
    }
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindMediaFile);
        if (!source) return nullptr;
        ApplyIdRule(request, *source);
        if (!audio) audio = GetActiveAudioContext();
        if (source->isSeekable() && audio) {
            if (auto* track = dynamic_cast<acapture::CAudioTrack*>(audio->createSource(acapture::kAudioTrackSource))) {
                track->setName(request.name.c_str());
                track->path_ = request.path;
                // The mixer that knows the track: that of the scene the file is in.
                source->setSink(&VideoFileAudioCallback, &kVideoFileSound, track->getTrackId(), audio->getMixer());
            }
        }
        source->setName(request.name.c_str());
        source->setPath(request.path.c_str());
        vcapture::CMMFLayer* layer = source->getLayer();
        if (!layer) return source;
        // The file is opened by the start: until then its frame size is not known, and the
        // layer's own size is fitted into the canvas.
        if (vcapture::CMMFCanvas* canvas = context->getCanvas()) {
            const vcapture::CanvasSize bounds = canvas->getSize();
            const SizeI frame = SizeOf(*source);
            const bool small = source->isRunning() && HasArea(frame) && frame.width < bounds.width &&
                               frame.height < bounds.height;
            CentreOnCanvas(*canvas, *layer, small ? frame : FitInside({bounds.width, bounds.height}, SizeOf(*layer)));
        }
        source->setVisible(request.visible);
        source->start();
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddText(SourceDesc& request, vcapture::ICaptureContext* context) {
    if (!context) context = GetActiveCaptureContext();
    vcapture::ICaptureSource* source = context ? context->createSource(vcapture::kKindText) : nullptr;
    if (!source) return nullptr;
    ApplyIdRule(request, *source);
    source->setName(request.name.c_str());
    if (auto* text = dynamic_cast<vcapture::ITextSource*>(source)) {
        text->setText(request.text);
        text->setFormat(request.format);
    }
    if (vcapture::CMMFLayer* layer = source->getLayer()) {
        PlaceByRecordOrFit(request, GetActiveCaptureContext(), *layer, SizeOf(*layer));
        source->start();
    }
    return source;
}

void CApp::FillCanvasWithLayer(vcapture::CMMFLayer* layer) {
    vcapture::ICaptureContext* active = GetActiveCaptureContext();
    vcapture::CMMFCanvas* canvas = active ? active->getCanvas() : nullptr;
    if (!layer || !canvas) return;
    const vcapture::CanvasSize bounds = canvas->getSize();
    layer->setPosition({0, 0});
    layer->setSize({bounds.width, bounds.height});
}

void VideoFileAudioCallback(const void* packet, void* mixer) {
    if (!packet || !mixer) return;
    const auto& block = *static_cast<const vcapture::SinkBlock*>(packet);
    auto& target = *static_cast<acapture::IAudioMixer*>(mixer);
    try {
        if (block.flags == 0)
            target.pushSamples(block.track, block.samples, block.bytes, nullptr, false);
        else if (block.flags & kBlockMuteTrack)
            target.setMuted(block.track, true);
        else if (block.flags & kBlockUnmuteTrack)
            target.setMuted(block.track, false);
        else if (block.flags & kBlockRemoveTrack)
            target.removeTrack(block.track);
    } catch (const CKVExcept&) {
        // A sender thread has nobody to tell; the next block tries again.
    }
}

}  // namespace kestrava
