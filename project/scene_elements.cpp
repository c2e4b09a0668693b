#include "project/scene_elements.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include "platform/sys/uuid.h"
#include "project/number_text.h"
#include "project/project.h"
#include "project/scene.h"
#include "project/scene_video.h"
#include "project/source_elements.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {
namespace {

constexpr float kDefaultFrameRate = 30.0f;

// Rates the frame clock cannot run at (not finite, below one or above 120 a second) read as 30.
float ReadFrameRate(const std::string& text) {
    const float rate = ParseFloat(text);
    return std::isfinite(rate) && rate >= 1.0f && rate <= 120.0f ? rate : kDefaultFrameRate;
}

bool IsNumberType(int32_t type) {
    return type == EffectPropertyRecord::kInteger || type == EffectPropertyRecord::kFloat;
}

void WriteEffectElement(CXmlFile& file, const EffectRecord& effect) {
    file.OpenTag("effect");
    file.WriteAttribute("name", effect.name);
    file.WriteAttribute("enabled", effect.enabled ? "1" : "0");
    for (const EffectPropertyRecord& property : effect.properties) {
        // Item lists (the look-up tables) are not part of the file.
        if (property.type == EffectPropertyRecord::kItemList) continue;
        file.OpenTag("prop");
        file.WriteAttribute("name", property.name);
        file.WriteAttribute("type", FormatInt32(property.type));
        if (IsNumberType(property.type) && property.position != EffectPropertyRecord::kNoPosition)
            file.WriteAttribute("pos", FormatInt32(property.position));
        switch (property.type) {
        case EffectPropertyRecord::kInteger: file.WriteAttribute("val", FormatInt32(property.value)); break;
        case EffectPropertyRecord::kFloat:
            file.WriteAttribute("val", FormatFloat(std::bit_cast<float>(property.value)));
            break;
        case EffectPropertyRecord::kText: file.WriteAttribute("val", property.text); break;
        case EffectPropertyRecord::kUnsigned:
            file.WriteAttribute("val", FormatUInt32(static_cast<uint32_t>(property.value)));
            break;
        default: break;
        }
        file.CloseTag();
    }
    file.CloseTag();
}

// A value that reads as zero, or does not read, leaves a number property at its value unless
// its default is zero; a type-3 value that is no number ends the load.
void ApplyPropElement(const CXmlNode& node, EffectRecord& effect) {
    std::string name, val, pos;
    for (const auto& [attribute, value] : node.Attributes()) {
        if (attribute == "name") name = value;
        else if (attribute == "val") val = value;
        else if (attribute == "pos") pos = value;
    }
    EffectPropertyRecord* property = nullptr;
    for (EffectPropertyRecord& candidate : effect.properties) {
        if (candidate.name == name) {
            property = &candidate;
            break;
        }
    }
    if (!property) return;
    int32_t whole = 0;
    float real = 0.0f;
    try {
        whole = ParseInt32(val);
        real = ParseFloat(val);
    } catch (const std::exception&) {
    }
    const bool takeWhole = whole != 0 || property->defaultValue == 0;
    if (!pos.empty() && IsNumberType(property->type) && takeWhole) {
        try {
            property->position = ParseInt32(pos);
            property->positionRead = true;
        } catch (const std::exception&) {
        }
    }
    switch (property->type) {
    case EffectPropertyRecord::kInteger:
        if (takeWhole) property->value = whole;
        break;
    case EffectPropertyRecord::kFloat:
        // A not-a-number value counts as not zero.
        if (real != 0.0f || std::isnan(real) || std::bit_cast<float>(property->defaultValue) == 0.0f)
            property->value = std::bit_cast<int32_t>(real);
        break;
    case EffectPropertyRecord::kText: property->text = val; break;
    case EffectPropertyRecord::kUnsigned: property->value = static_cast<int32_t>(ParseUInt32Wrapping(val)); break;
    default: break;
    }
}

void ApplyEffectElement(const CXmlNode& node, std::vector<EffectRecord>& effects) {
    std::string name;
    bool enabled = false;
    for (const auto& [attribute, value] : node.Attributes()) {
        if (attribute == "name") name = value;
        // Only the first character counts: "10" and "1x" enable, "true" does not.
        else if (attribute == "enabled") enabled = !value.empty() && value[0] == '1';
    }
    for (EffectRecord& effect : effects) {
        if (effect.name != name) continue;
        effect.read = true;
        effect.enabled = enabled;
        for (const CXmlNode* prop = node.FirstChild(); prop; prop = prop->NextSibling())
            if (prop->Name() == "prop") ApplyPropElement(*prop, effect);
        return;
    }
}

// The canvas settings go to the scene's video at once; without a video context the element is
// still read, so a bad number fails the load all the same.
const CXmlNode* ReadCanvasElement(const CXmlNode* node, ISceneVideo* video) {
    if (!node) return nullptr;
    const CXmlNode* next = node->NextSibling();
    if (node->Name() != "canvas") return next;
    for (const auto& [name, value] : node->Attributes()) {
        // One rate for the whole process: the last canvas of the file decides it.
        if (name == "fps") {
            const float rate = ReadFrameRate(value);
            if (video) video->setFrameRate(rate);
        }
    }
    int32_t width = 1280, height = 720;
    const CXmlNode* first = node->FirstChild();
    ReadSizeElement(first, width, height);
    if (video) video->setCanvasSize(width, height);
    // The effects count only as the canvas's second child.
    const CXmlNode* effects = first ? first->NextSibling() : nullptr;
    if (!effects || !effects->FirstChild() || effects->Name() != "effects") return next;
    const auto apply = [effects](std::vector<EffectRecord>& list) {
        for (const CXmlNode* effect = effects->FirstChild(); effect; effect = effect->NextSibling())
            if (effect->Name() == "effect") ApplyEffectElement(*effect, list);
    };
    if (video) {
        video->editEffects(apply);
    } else {
        std::vector<EffectRecord> none;
        apply(none);
    }
    return next;
}

const CXmlNode* ReadVideoContextElement(const CXmlNode* node, ISceneVideo* video, CProject& project) {
    if (!node) return nullptr;
    const CXmlNode* next = node->NextSibling();
    if (node->Name() != "vcontext") return next;
    for (const auto& [name, value] : node->Attributes())
        if (name == "active" && video) video->setActive(value == "1", false);
    std::vector<SourceDesc>& pending = project.pendingSources[project.sceneIndexLoading];
    // The sources are read from whatever follows the canvas's place.
    ReadSourcesElement(ReadCanvasElement(node->FirstChild(), video), pending);
    return next;
}

}  // namespace

CXmlFile& CXmlFile::WriteScenes(const std::vector<std::unique_ptr<CScene>>& scenes) {
    if (scenes.empty()) return *this;
    OpenTag("scenes");
    for (const std::unique_ptr<CScene>& scene : scenes) WriteScene(*scene);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteScene(CScene& scene) {
    OpenTag("scene");
    WriteAttribute("name", scene.name);
    WriteAttribute("id", scene.id);
    if (scene.videoContext) WriteVideoContext(*scene.videoContext);
    if (scene.audioContext) WriteAudioContext(*scene.audioContext);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteVideoContext(ISceneVideo& video) {
    CanvasRecord canvas;
    if (!video.readCanvas(canvas)) return *this;
    OpenTag("vcontext");
    WriteAttribute("active", video.isActive() ? "1" : "0");
    WriteCanvas(canvas);
    std::vector<VideoSourceRecord> sources;
    video.listSources(sources);
    if (!sources.empty()) {
        OpenTag("sources");
        for (const VideoSourceRecord& source : sources) WriteVideoSource(source);
        CloseTag();
    }
    return CloseTag();
}

CXmlFile& CXmlFile::WriteCanvas(const CanvasRecord& canvas) {
    OpenTag("canvas");
    WriteAttribute("fps", FormatFixed2(canvas.frameRate));
    WriteSize(canvas.width, canvas.height);
    if (canvas.hasEffects) {
        OpenTag("effects");
        for (const EffectRecord& effect : canvas.effects) WriteEffectElement(*this, effect);
        CloseTag();
    }
    return CloseTag();
}

void ReadScenesElement(const CXmlNode* root, CProject& project) {
    project.scenes.clear();
    const CXmlNode* scenes = root ? root->FindFirst("scenes") : nullptr;
    if (!scenes) return;
    for (const CXmlNode* node = scenes->FirstChild(); node; node = node->NextSibling()) {
        if (node->Name() != "scene") continue;
        project.sceneIndexLoading = static_cast<int32_t>(project.scenes.size());
        auto scene = std::make_unique<CScene>();
        for (const auto& [name, value] : node->Attributes()) {
            if (name == "name") scene->name = value;
            // The id names files the program writes and deletes: only a UUID is taken.
            else if (name == "id" && platform::sys::IsUuidText(value)) scene->id = value;
        }
        const CXmlNode* next = ReadVideoContextElement(node->FirstChild(), scene->videoContext, project);
        if (next && next->Name() == "acontext")
            ReadSourcesElement(next->FirstChild(), project.pendingSources[project.sceneIndexLoading]);
        project.scenes.push_back(std::move(scene));
    }
}

}  // namespace kestrava
