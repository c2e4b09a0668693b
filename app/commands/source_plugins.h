#pragma once
// Telling the loaded image and web plug-ins (types 1 and 2) about their sources: pause or resume
// one source id, close one, or hand each the canvas size. UI thread. The manager's lock is taken
// only to read the count and each plug-in, so an export that calls back into the host does not
// deadlock; a plug-in unloaded meanwhile is simply not reached.
#include <functional>
#include <string>

namespace kestrava::plugin {
class CPluginManager;
class ISourceInstance;
}

namespace kestrava {

// Calls `tell` with the source group of every loaded plug-in of type 1 or 2, in load order.
void ForEachSourcePlugin(plugin::CPluginManager& plugins, const std::function<void(plugin::ISourceInstance&)>& tell);

void PausePluginSource(plugin::CPluginManager& plugins, const std::string& sourceId, bool pause);
void ReleasePluginSource(plugin::CPluginManager& plugins, const std::string& sourceId);

}  // namespace kestrava
