#include "app/core/registry.h"

#include "app/core/text.h"
#include "platform/sys/registry_store.h"

using platform::sys::RegistryStore;

std::string ReadRegistryString(const std::string& name, size_t limit) {
    auto value = RegistryStore::ForUser().ReadString(name);
    if (!value || value->size() + 1 > limit) return {};
    // A stored zero ends the text, as it would for a zero-terminated value.
    return value->substr(0, value->find('\0'));
}

bool WriteRegistryString(const std::string& name, const std::string& value) {
    return RegistryStore::ForUser().WriteString(name, value);
}

std::optional<uint32_t> ReadRegistryDword(const std::string& name) { return RegistryStore::ForUser().ReadDword(name); }

bool WriteRegistryDword(const std::string& name, uint32_t value) {
    return RegistryStore::ForUser().WriteDword(name, value);
}

void DeleteRegistryValue(const std::string& name) { RegistryStore::ForUser().Delete(name); }

void ClearStaleProcessId() { DeleteRegistryValue(kRegProcessId); }

std::string GetClientId() {
    std::string id = ReadRegistryString(kRegClientId, kClientIdReadLimit);
    // An empty stored id identifies nobody: it is replaced like a missing one.
    if (!id.empty()) return id;
    NewUuidString(id);
    if (id.empty() || !WriteRegistryString(kRegClientId, id)) return {};
    return id;
}
