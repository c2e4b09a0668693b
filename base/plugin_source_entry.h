#pragma once
// One source kind a loaded plug-in offers, as CMD_ENUM_PLUGIN_SOURCES lists it.
#include <cstdint>
#include <string>

struct PluginSourceEntry {
    std::string name;      // shown in the add-source menu
    std::string id;        // the provider's identifier, stored as the source's "external_id"
    std::string provider;
    int32_t kind = 9;      // 9 image plug-in, 10 web plug-in
};
