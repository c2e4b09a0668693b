// The records the project file is written from and read into, filled from and applied to a
// scene's compositor context.
#include <strings.h>

#include <stdexcept>

#include "app/commands/layer_record.h"
#include "app/commands/scene_capture_context.h"
#include "base/auto_lock.h"
#include "project/effect_elements.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/video_effects.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/compositor/video_sources.h"
#include "video/sources/full_screen_source.h"
#include "video/sources/text_source.h"
#include "video/sources/video_file_source.h"
#include "video/sources/webcam_source.h"

namespace kestrava {
namespace {

// The parameter of that name (without regard to case) in the set, never adding one.
const capture::IParam* FindParam(const capture::IParams& params, const std::string& name) {
    // The first match wins, and null entries are passed over.
    for (int32_t i = 0; i < params.size(); ++i) {
        const capture::IParam* param = params.at(i);
        if (param && strcasecmp(param->getName(), name.c_str()) == 0) return param;
    }
    return nullptr;
}

// A property's position travels as a separate parameter: for a property named "zoom" it is
// "zoom_position".
std::string PositionParamName(const std::string& property) { return property + "_position"; }

// Values come from the effect's property list, but positions come from its parameters, copied into
// a local set and looked up by name. A property with no such parameter keeps the record's initial
// position. The records follow the order of getProperties, which ApplyEffectRecord depends on.
EffectRecord MakeEffectRecord(const vcapture::IVideoEffect& effect) {
    EffectRecord record;
    record.name = effect.getName();
    record.enabled = effect.isEnabled();
    capture::IParams params;
    effect.copyParamsTo(params);
    for (const EffectProperty& property : effect.getProperties()) {
        EffectPropertyRecord& out = record.properties.emplace_back();
        out.name = property.name;
        out.type = property.type;
        out.value = property.value;
        out.defaultValue = property.defaultValue;
        out.text = property.text;
        if (const capture::IParam* position = FindParam(params, PositionParamName(property.name)))
            position->getInt(out.position);
    }
    return record;
}

// Writes a record back by index, not by name, so it must come from MakeEffectRecord on this same
// effect with its properties still in order.
void ApplyEffectRecord(const EffectRecord& record, vcapture::IVideoEffect& effect) {
    effect.setEnabled(record.enabled);
    std::vector<EffectProperty>& properties = effect.getProperties();
    // Stops at the shorter list: with three properties and two records, the third property keeps
    // its value.
    for (size_t i = 0; i < properties.size() && i < record.properties.size(); ++i) {
        const EffectPropertyRecord& in = record.properties[i];
        properties[i].value = in.value;
        properties[i].text = in.text;
        // The value and text are written back in any case; if the edit left them alone, they are
        // what the effect already held. The position goes through setParam and is sent only when
        // one was read.
        if (!in.positionRead) continue;
        capture::IParam position(PositionParamName(in.name));
        position.setInt(in.position);
        effect.setParam(position);
    }
}

// The list's effects as records to `edit`; the records `edit` marked read go back to their
// effects. The caller holds the canvas lock.
void EditEffectList(vcapture::IVideoEffects& effects, const ISceneVideo::EffectEdit& edit) {
    // The two lists run in parallel, and a null effect is left out of both. For a list of A, null,
    // B, records[1] and live[1] both stand for B, although B sits at index 2 in the effect list.
    // The edit must therefore not add, remove or reorder records, or values would land on the
    // wrong effect.
    std::vector<EffectRecord> records;
    std::vector<vcapture::IVideoEffect*> live;
    const int32_t count = effects.size();
    for (int32_t i = 0; i < count; ++i) {
        if (vcapture::IVideoEffect* effect = effects.at(i)) {
            records.push_back(MakeEffectRecord(*effect));
            live.push_back(effect);
        }
    }
    // The edit works on records, not on the effects themselves. If it throws, the loop below is
    // not reached and no effect has been written.
    edit(records);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].read) ApplyEffectRecord(records[i], *live[i]);
}

// The reading counterpart of EditEffectList: nothing is written back, so the pointers to the
// effects are not kept. Its callers hold the canvas lock as well.
std::vector<EffectRecord> EffectRecords(vcapture::IVideoEffects& effects) {
    std::vector<EffectRecord> records;
    const int32_t count = effects.size();
    for (int32_t i = 0; i < count; ++i)
        if (const vcapture::IVideoEffect* effect = effects.at(i)) records.push_back(MakeEffectRecord(*effect));
    return records;
}

// The kind's own values, in the fields VideoSourceRecord names. Paths and URLs are read whole.
void FillKindValues(VideoSourceRecord& record, vcapture::ICaptureSource& source) {
    SourceDesc& desc = record.desc;
    const int32_t type = record.type;
    // The size may be null, and the cases that use it then record 0 by 0.
    const vcapture::ICaptureSource::Size* size = source.getSize();
    switch (type) {
    case vcapture::kKindWebcam:
        if (auto* webcam = dynamic_cast<vcapture::IWebcamSource*>(&source)) {
            webcam->getFrameRate(record.frameRate);
            webcam->getResolution(desc.captureWidth, desc.captureHeight);
        }
        break;
    // The path is taken from any source of this kind; size, rate, length and position need the
    // video file interface and otherwise keep the record's initial values.
    case vcapture::kKindMediaFile:
        desc.path = source.getPath();
        if (auto* video = dynamic_cast<vcapture::IVideoFileSource*>(&source)) {
            desc.captureWidth = size ? size->width : 0;
            desc.captureHeight = size ? size->height : 0;
            record.frameRate = video->getFrameRate();
            desc.mediaDuration = video->getLength();
            desc.mediaPosition = video->getPosition();
        }
        break;
    // A screen adds its monitor handle and then shares the native size code with image files. The
    // type check further down keeps the path to image files.
    case vcapture::kKindScreen:
        if (auto* screen = dynamic_cast<vcapture::IFullScreenSource*>(&source)) desc.handle = screen->getMonitor();
        [[fallthrough]];
    case vcapture::kKindImageFiles:
        desc.nativeWidth = size ? size->width : 0;
        desc.nativeHeight = size ? size->height : 0;
        if (type == vcapture::kKindImageFiles) desc.path = source.getPath();
        break;
    case vcapture::kKindIpCamera:
    case vcapture::kKindWebPage:
        desc.path = source.getPath();
        break;
    case vcapture::kKindText:
        if (auto* text = dynamic_cast<vcapture::ITextSource*>(&source)) {
            desc.text = text->getText();
            desc.format = text->getFormat();
        }
        break;
    default:
        break;
    }
}

}  // namespace

// Returns false with the record untouched when there is no canvas. hasEffects tells a canvas
// without an effect list from one whose list is empty, since `effects` is empty in both cases.
bool CSceneCaptureContext::readCanvas(CanvasRecord& record) {
    vcapture::CMMFCanvas* canvas = context_->getCanvas();
    if (!canvas) return false;
    record.frameRate = canvas->getFrameRate();
    const vcapture::CanvasSize size = canvas->getSize();
    record.width = size.width;
    record.height = size.height;
    CAutoLock lock(vcapture::CanvasLock());
    vcapture::IVideoEffects* effects = canvas->getEffects();
    record.hasEffects = effects != nullptr;
    record.effects = effects ? EffectRecords(*effects) : std::vector<EffectRecord>();
    return true;
}

void CSceneCaptureContext::listSources(std::vector<VideoSourceRecord>& list) {
    // Cleared before the sources are looked up, so a context without sources gives an empty list
    // and not the previous one.
    list.clear();
    vcapture::CVideoSources* sources = context_->getSources();
    if (!sources) return;
    const int32_t count = sources->size();
    for (int32_t i = 0; i < count; ++i) {
        vcapture::ICaptureSource* source = sources->at(i);
        if (!source) continue;
        // This reference holds until the next emplace_back, which may move the records, so it must
        // not be kept beyond this round of the loop.
        VideoSourceRecord& record = list.emplace_back();
        record.type = source->getType();
        record.desc.name = source->getName();
        record.desc.id = source->getId();
        if (vcapture::CMMFLayer* layer = source->getLayer()) {
            record.hasLayer = true;
            record.desc.zOrder = layer->getZOrder();
            FillFromLayer(record.desc, *layer);
            // Taken for one layer's effects at a time and released before the next source, so the
            // finished list is not a single snapshot of the whole scene.
            CAutoLock lock(vcapture::CanvasLock());
            if (vcapture::IVideoEffects* effects = layer->getEffects()) {
                record.hasEffects = true;
                record.effects = EffectRecords(*effects);
            }
        }
        if (capture::IParams* params = source->getParams()) record.params.copy(*params);
        // Switches on record.type, so it has to run after the type is set above.
        FillKindValues(record, *source);
    }
}

void CSceneCaptureContext::setFrameRate(float rate) {
    if (vcapture::CMMFCanvas* canvas = context_->getCanvas()) canvas->setFrameRate(rate);
}

// False means there was no canvas or no effect list and `edit` was not called. True means it ran,
// not that an effect changed. The edit runs with the canvas lock held, so a slow one holds up the
// drawing passes, and an exception from it goes on to the caller.
bool CSceneCaptureContext::editEffects(const EffectEdit& edit) {
    vcapture::CMMFCanvas* canvas = context_->getCanvas();
    if (!canvas) return false;
    // The context may be active already: no pass draws with a property while it is replaced.
    CAutoLock lock(vcapture::CanvasLock());
    vcapture::IVideoEffects* effects = canvas->getEffects();
    if (!effects) return false;
    EditEffectList(*effects, edit);
    return true;
}

void RestoreLayerEffects(vcapture::CMMFLayer& layer, const std::vector<EffectSetting>& settings) {
    // With nothing to restore, the canvas lock is not taken.
    if (settings.empty()) return;
    // The layer may be drawn already: no pass draws with a property while it is replaced.
    CAutoLock lock(vcapture::CanvasLock());
    vcapture::IVideoEffects* effects = layer.getEffects();
    if (!effects) return;
    try {
        // Unlike editEffects, which lets an exception through, this catches it here, so one
        // unreadable value drops the settings of the whole layer and not just its own.
        EditEffectList(*effects, [&settings](std::vector<EffectRecord>& records) { ApplyEffectSettings(settings, records); });
    } catch (const std::exception&) {
        // A value that does not read leaves the layer's effects as they were.
    }
}

}  // namespace kestrava
