#include "project/scene_elements.h"

#include <cmath>

#include "platform/sys/uuid.h"
#include "project/effect_elements.h"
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
    const std::vector<EffectSetting> settings = ReadEffectsElement(*effects);
    if (video) video->editEffects([&settings](std::vector<EffectRecord>& list) { ApplyEffectSettings(settings, list); });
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
    if (canvas.hasEffects) WriteEffectsElement(*this, canvas.effects);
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
