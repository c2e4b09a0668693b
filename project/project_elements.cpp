#include "project/project_elements.h"

#include "broadcast/gpu_detection.h"
#include "broadcast/preset_store.h"
#include "project/notify_elements.h"
#include "project/preset_elements.h"
#include "project/scene_elements.h"
#include "project/project.h"
#include "project/stream_elements.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {
namespace {

// The store's presets are written from copies taken under its lock, so the stream starter and
// the dialogs are never held up by the file. The hardware probe runs before the lock is taken.
std::vector<StreamPreset> CopyStreamPresets() {
    DetectGpuEncoders();
    CAutoLock lock(StreamPresetLock());
    return GetStreamPresets();
}

StreamPreset CopyRestreamPreset() {
    CAutoLock lock(StreamPresetLock());
    return GetRestreamPreset();
}

}  // namespace

void WriteProjectElements(CXmlFile& file, const CProject& project) {
    file.WriteScenes(project.scenes);
    file.WriteNotifyProviders(project.GetProviders());
    file.WriteStreams(project.channels);
    file.WritePresets(CopyStreamPresets());
    file.WritePreset(CopyRestreamPreset());
    project.WriteRecents(file);
}

void ReadProjectElements(const CXmlNode& top, CProject& project) {
    const CXmlNode* root = top.Parent();
    ReadScenesElement(root, project);
    NotifyProviderMap providers;
    ReadNotifyProvidersElement(root, providers);
    project.SetProviders(std::move(providers));
    ReadStreamsElement(&top, project.channels);
    // Presets the store already holds (same SID) are neither added again nor updated.
    std::vector<StreamPreset> presets;
    ReadPresetsElement(root, presets);
    for (const StreamPreset& preset : presets) AddStreamPreset(preset);
    ReadRestreamPresetElement(root);
    // Lists read from the file keep all their entries.
    std::vector<std::string> pages, cameras;
    if (const CXmlNode* recents = top.FindFirst("recents")) {
        for (const CXmlNode* child = recents->FirstChild(); child; child = child->NextSibling()) {
            if (child->Name() == "browsers") ReadStringsElement(child->FirstChild(), pages);
            else if (child->Name() == "ipcams") ReadStringsElement(child->FirstChild(), cameras);
        }
    }
    project.SetRecents(std::move(pages), std::move(cameras));
}

}  // namespace kestrava
