// The layer bar's and canvas panel's commands on one source of the active scene and its layer.
#include "app/app.h"
#include "app/commands/layer_record.h"
#include "app/commands/source_lookup.h"
#include "app/commands/source_plugins.h"
#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "base/text.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"
#include "video/sources/plugins/plugin_manager.h"
#include "video/sources/text_source.h"
#include "video/sources/video_file_source.h"

namespace kestrava {

namespace {

// The bits GetPlaybackFlags clears before it sets them anew; the record's other flags must survive
// that call.
constexpr uint32_t kPlaybackBits = kSourceFlagPaused | kSourceFlagLoop | kSourceFlagRunning;

uint32_t Bit(uint32_t bit, bool on) { return on ? bit : 0; }

// The source every layer command but the name commands serves.
vcapture::ICaptureSource* RecordSource(CApp& app, const SourceDesc& record) {
    return FindVideoSource(app.GetActiveCaptureContext(), record.id, record.kind);
}

// Gives null both for a missing source and for a source without a layer, so callers have one
// pointer to test.
vcapture::CMMFLayer* RecordLayer(CApp& app, const SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(app, record);
    return source ? source->getLayerForCommands() : nullptr;
}

// The active scene's audio source the record names when no video source does: by name, track
// and kind. The name is the record's name, which the audio list fills; an audio record's id text
// is a microphone's device id and empty for every other kind, so it cannot name the source.
acapture::ICaptureSource* RecordAudioSource(CApp& app, const SourceDesc& record) {
    acapture::CAudioContext* audio = app.GetActiveAudioContext();
    if (!audio) return nullptr;
    for (acapture::ICaptureSource* source : capture::CollectionRange(*audio->getSources())) {
        // All three must agree, and the first match in list order wins. Null entries are skipped.
        if (source && source->getName() == record.name && source->getTrackId() == record.sourceNumber &&
            AudioTypeToSourceKind(source->getType()) == record.kind)
            return source;
    }
    return nullptr;
}

}  // namespace

void CApp::GetLayerGeometry(SourceDesc& record) {
    if (vcapture::CMMFLayer* layer = RecordLayer(*this, record)) FillGeometryFromLayer(record, *layer);
}

// Data flows both ways: the source's native size is written into the record, while the record's
// place, size and corners go to the layer. A record that names no source changes nothing and
// reaches no plug-in.
void CApp::SetLayerGeometry(SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(*this, record);
    if (!source) return;
    record.nativeWidth = source->getSize()->width;
    record.nativeHeight = source->getSize()->height;
    // A source without a layer skips this block, yet the plug-ins below are still told the
    // record's place and size.
    if (vcapture::CMMFLayer* layer = source->getLayerForCommands()) {
        layer->setPosition({record.x, record.y});
        layer->setSize({record.width, record.height});
        layer->setCornerRadii(LayerCornersOf(record));
    }
    // The events export declares three leading 32-bit values, so the place and size lead and the
    // source id follows them; the id first would put a pointer where a plug-in reads a number.
    const std::u16string id = MultiByteToWideString(record.id);
    for (int32_t i = 0; i < plugins_.getPluginCount(); ++i) {
        // Plug-ins without the events interface give null here and are passed over.
        if (auto* events = dynamic_cast<plugin::IEventsInstance*>(plugins_.getPlugin(i)))
            events->onPosition(record.x, record.y, record.width, record.height, id.c_str());
    }
}

// The source, its plug-in and the layer switch together, or not at all when there is no layer. The
// plug-in call takes "paused", hence the negation: a hidden source is a paused one.
void CApp::SetLayerVisible(const SourceDesc& record) {
    vcapture::ICaptureSource* source = RecordSource(*this, record);
    vcapture::CMMFLayer* layer = source ? source->getLayerForCommands() : nullptr;
    if (!layer) return;
    source->setVisible(record.visible);
    PausePluginSource(plugins_, record.id, !record.visible);
    layer->setVisible(record.visible);
}

void CApp::GetLayerVisible(SourceDesc& record) {
    if (vcapture::CMMFLayer* layer = RecordLayer(*this, record)) record.visible = layer->isVisible();
}

void CApp::LayerUp(const SourceDesc& record) {
    vcapture::CMMFLayer* layer = RecordLayer(*this, record);
    if (!layer) return;
    const int32_t z = layer->getZOrder();
    // Z orders count from 0, so the highest is the source count minus one. With three sources, a
    // layer at 1 moves to 2 and a layer at 2 stays.
    if (z < GetActiveCaptureContext()->getSources()->size() - 1) layer->setZOrder(z + 1);
}

void CApp::LayerDown(const SourceDesc& record) {
    vcapture::CMMFLayer* layer = RecordLayer(*this, record);
    if (!layer) return;
    const int32_t z = layer->getZOrder();
    // The bottom layer, at 0, stays where it is.
    if (z > 0) layer->setZOrder(z - 1);
}

// Stretches the layer over the whole canvas without keeping the source's proportions. The record
// is then refilled from the layer, so the caller sees the geometry the layer reports, corners
// included.
void CApp::FitLayerToCanvas(SourceDesc& record) {
    vcapture::CMMFCanvas* canvas = GetActiveCaptureContext() ? GetActiveCaptureContext()->getCanvas() : nullptr;
    vcapture::CMMFLayer* layer = canvas ? RecordLayer(*this, record) : nullptr;
    if (!layer) return;
    const vcapture::CanvasSize size = canvas->getSize();
    layer->setPosition({0, 0});
    layer->setSize({size.width, size.height});
    FillGeometryFromLayer(record, *layer);
}

void CApp::GetMediaPosition(SourceDesc& record) {
    // Zeroed before the kind is checked, so a record of another kind, or one whose source is not
    // found, reports 0 of 0 and not stale numbers.
    record.mediaDuration = 0;
    record.mediaPosition = 0;
    if (record.kind != kSourceMediaFile) return;
    try {
        if (auto* file = dynamic_cast<vcapture::IVideoFileSource*>(RecordSource(*this, record))) {
            record.mediaDuration = file->getLength();
            record.mediaPosition = file->getPosition();
        }
    } catch (...) {
        // The position bar asks many times a second; a failure shows as an empty bar.
        record.mediaDuration = 0;
        // The length may already be stored when getPosition throws, so both values are reset
        // together.
        record.mediaPosition = 0;
    }
}

void CApp::SetMediaPosition(const SourceDesc& record) {
    if (record.kind != kSourceMediaFile) return;
    auto* file = dynamic_cast<vcapture::IVideoFileSource*>(RecordSource(*this, record));
    // A position past the end is ignored before either the sound or the picture moves; one exactly
    // at the end is accepted.
    if (!file || file->getLength() < record.mediaPosition) return;
    if (acapture::CAudioContext* audio = GetActiveAudioContext()) {
        for (acapture::ICaptureSource* source : capture::CollectionRange(*audio->getSources())) {
            // The file's sound is a separate source in the audio context, tied to the picture by
            // its name alone. It is sought to the same position so that the two stay together; the
            // first audio file with that name is taken.
            auto* sound = dynamic_cast<acapture::IAudioFile*>(source);
            if (!sound || sound->getName() != record.name) continue;
            sound->seek(record.mediaPosition);
            break;
        }
    }
    file->seek(record.mediaPosition);
}

// A video source takes precedence, and the audio list is searched when none is found. If neither
// has the source, the playback bits stay cleared. The running bit is reported for video sources
// alone.
void CApp::GetPlaybackFlags(SourceDesc& record) {
    record.flags &= ~kPlaybackBits;
    if (vcapture::ICaptureSource* source = RecordSource(*this, record)) {
        record.flags |= Bit(kSourceFlagPaused, source->isPaused()) | Bit(kSourceFlagRunning, source->isRunning());
        // Looping exists just for file sources, so the loop bit stays clear for the rest.
        if (auto* file = dynamic_cast<vcapture::IVideoFileSource*>(source))
            record.flags |= Bit(kSourceFlagLoop, file->getLoop());
        return;
    }
    if (acapture::ICaptureSource* sound = RecordAudioSource(*this, record)) {
        record.flags |= Bit(kSourceFlagPaused, sound->isPaused());
        if (auto* file = dynamic_cast<acapture::IAudioFile*>(sound)) record.flags |= Bit(kSourceFlagLoop, file->getLoop());
    }
}

// Reads the paused and loop bits of the record; the running bit is not an input. The lookup order
// is that of GetPlaybackFlags, so both act on the same source.
void CApp::SetPlaybackFlags(const SourceDesc& record) {
    const bool paused = record.flags & kSourceFlagPaused;
    const bool loop = record.flags & kSourceFlagLoop;
    if (vcapture::ICaptureSource* source = RecordSource(*this, record)) {
        source->setPaused(paused);
        if (auto* file = dynamic_cast<vcapture::IVideoFileSource*>(source)) file->setLoop(loop);
        // Clearing the pause does not help a source that is not running, so it is started here.
        // The state is asked of the source after setPaused, not taken from the record.
        if (!source->isPaused() && !source->isRunning()) source->start();
        return;
    }
    if (acapture::ICaptureSource* sound = RecordAudioSource(*this, record)) {
        if (paused)
            sound->pauseSource();
        else
            sound->resumeSource();
        if (auto* file = dynamic_cast<acapture::IAudioFile*>(sound)) file->setLoop(loop);
    }
}

// When the record is of another kind or its source is not found, format and text keep what the
// caller put there.
void CApp::GetTextSource(SourceDesc& record) {
    if (record.kind != kSourceText) return;
    if (auto* text = dynamic_cast<vcapture::ITextSource*>(RecordSource(*this, record))) {
        record.format = text->getFormat();
        record.text = text->getText();
    }
}

void CApp::SetTextSource(const SourceDesc& record) {
    if (record.kind != kSourceText) return;
    if (auto* text = dynamic_cast<vcapture::ITextSource*>(RecordSource(*this, record))) {
        text->setFormat(record.format);
        text->setText(record.text);
    }
}

// No kind is passed to the lookup, so the record's id decides alone and its kind plays no part. An
// unknown id leaves the name as it was.
void CApp::GetSourceName(SourceDesc& record) {
    if (vcapture::ICaptureSource* source = FindVideoSource(GetActiveCaptureContext(), record.id, std::nullopt))
        record.name = source->getName();
}

void CApp::SetSourceName(const SourceDesc& record) {
    if (vcapture::ICaptureSource* source = FindVideoSource(GetActiveCaptureContext(), record.id, std::nullopt))
        source->setName(record.name.c_str());
}

}  // namespace kestrava
