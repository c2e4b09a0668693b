#pragma once
// Helpers of the scene-file tests: records the video side would fill, the SourceDesc fields the
// reader fills as one comparable value, and a stand-in for the core that turns a load's records
// back into the fake contexts' sources.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "audio/microphone.h"
#include "project/effect_elements.h"
#include "project/project.h"
#include "element_trees.h"
#include "scene_fakes.h"

namespace kvtest {

inline kestrava::VideoSourceRecord VideoSource(int32_t type, std::string name, std::string id) {
    kestrava::VideoSourceRecord record;
    record.type = type;
    record.desc.kind = CaptureTypeToSourceKind(type);
    record.desc.name = std::move(name);
    record.desc.id = std::move(id);
    return record;
}

inline void AddParam(capture::IParams& params, const char* name, const std::function<void(capture::IParam&)>& set) {
    capture::IParam* param = params.add(new capture::IParam(name));
    set(*param);
}

// The fields the project reader fills, so records compare as one value.
inline auto ReadFields(const SourceDesc& d) {
    const TextFormat& f = d.format;
    return std::make_tuple(d.kind, d.name, d.id, d.zOrder, d.visible, d.corners, d.x, d.y, d.width, d.height,
                           d.path, d.mediaPosition, d.handle, d.frameRate, d.captureWidth, d.captureHeight, d.text, d.volume,
                           d.properties,
                           std::make_tuple(f.face, f.clr, f.size, f.flags, f.align, f.rotate, f.caps, f.opacity,
                                           f.strokeColor, f.strokeWidth, f.underlineColor, f.underlineWidth),
                           std::make_tuple(f.blinkMin, f.blinkMax, f.blinkValue, f.scrollMin, f.scrollMax,
                                           f.scrollValue));
}

// The effects every new layer has, at their defaults.
inline std::vector<kestrava::EffectRecord> NewLayerEffects() {
    std::vector<kestrava::EffectRecord> effects(2);
    effects[0].name = "Flip";
    effects[1].name = "Mirror";
    return effects;
}

// What the core makes of a load's records: fake video sources (values the file does not read
// back stay at their defaults) with their layer effects applied as the core applies them, and
// real audio sources at their volume (without parameters, which the core does not apply).
inline void RestoreSources(const CProject& project, SceneFakes& fakes) {
    for (const auto& [index, records] : project.pendingSources) {
        VideoCalls& video = *fakes.videos.at(static_cast<size_t>(fakes.videos.size() - project.scenes.size() + index));
        for (const SourceDesc& desc : records) {
            acapture::CAudioContext& audio = *project.scenes.at(static_cast<size_t>(index))->audioContext;
            acapture::ICaptureSource* sound = nullptr;
            if (desc.kind == kSourceMicrophone) {
                auto* mike = dynamic_cast<acapture::IMicrophone*>(sound = audio.createSource(0x4000));
                mike->setDevicePath(desc.path.c_str());
                mike->setDeviceId(desc.id.c_str());
            } else if (desc.kind == kSourceSystemAudio) {
                sound = audio.createSource(0x4001);
            } else if (desc.kind == kSourceAudioFile) {
                dynamic_cast<acapture::IAudioFile*>(sound = audio.createSource(0x4002))->setPath(desc.path.c_str());
            }
            if (sound) {
                sound->setName(desc.name.c_str());
                sound->setVolume(static_cast<int32_t>(std::lround(desc.volume * 100.0f)));
            }
            if (desc.kind == kSourceNone || desc.kind >= kSourceMicrophone) continue;
            kestrava::VideoSourceRecord& record = video.sources.emplace_back();
            record.type = CaptureTypeToSourceKind(desc.kind);
            record.hasLayer = true;
            record.hasEffects = true;
            record.effects = NewLayerEffects();
            kestrava::ApplyEffectSettings(desc.effects, record.effects);
            record.desc = desc;
            record.frameRate = desc.frameRate;
            for (const auto& [name, values] : desc.properties) {
                AddParam(record.params, name.c_str(), [&values](capture::IParam& p) {
                    if (values.size() == 1) p.setString(values[0]);
                    else p.setList(values);
                });
            }
        }
    }
}

}  // namespace kvtest
