/*
 * Passes pause and close requests for a source id to the plug-ins through one shared walk. The id
 * is not matched to a plug-in here: each one visited gets the call.
 */
#include "app/commands/source_plugins.h"

#include "video/sources/plugins/plugin_manager.h"

namespace kestrava {

void ForEachSourcePlugin(plugin::CPluginManager& plugins, const std::function<void(plugin::ISourceInstance&)>& tell) {
    for (int32_t i = 0; i < plugins.getPluginCount(); ++i) {
        plugin::IPluginInstance* instance = plugins.getPlugin(i);
        if (!instance) continue;
        const int32_t type = instance->getType();
        if (type != kestrava::plugin::kImageSource && type != kestrava::plugin::kWebSource) continue;
        // The type number alone does not give access to the source calls; an instance that fails
        // the cast is passed over.
        if (auto* source = dynamic_cast<plugin::ISourceInstance*>(instance)) tell(*source);
    }
}

void PausePluginSource(plugin::CPluginManager& plugins, const std::string& sourceId, bool pause) {
    ForEachSourcePlugin(plugins, [&](plugin::ISourceInstance& source) { source.pauseSource(sourceId, pause); });
}

void ReleasePluginSource(plugin::CPluginManager& plugins, const std::string& sourceId) {
    ForEachSourcePlugin(plugins, [&](plugin::ISourceInstance& source) { source.closeSource(sourceId); });
}

}  // namespace kestrava
