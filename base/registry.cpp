#include "base/registry.h"

#include <atomic>

#include "base/logfile.h"
#include "base/text.h"
#include "platform/sys/registry_store.h"

using platform::sys::RegistryStore;

std::string ReadRegistryString(const std::string& name, size_t limit) {
    auto value = RegistryStore::ForUser().ReadString(name);
    if (!value || value->size() + 1 > limit) return {};
    // A stored zero ends the text, as it would for a zero-terminated value.
    return value->substr(0, value->find('\0'));
}

namespace {

// Logged once per run: a store that cannot be written fails every write the same way, and
// every start then redoes what a stored value would have saved (the cache cleaning among them).
bool ReportFailedWrite(bool written, const RegistryStore& store, const std::string& name) {
    static std::atomic<bool> reported{false};
    if (!written && !reported.exchange(true))
        g_logfile.PrintW("Failed to write registry value \"%s\" to \"%s\"", name.c_str(), store.File().c_str());
    return written;
}

}  // namespace

bool WriteRegistryString(const std::string& name, const std::string& value) {
    RegistryStore store = RegistryStore::ForUser();
    return ReportFailedWrite(store.WriteString(name, value), store, name);
}

std::optional<uint32_t> ReadRegistryDword(const std::string& name) { return RegistryStore::ForUser().ReadDword(name); }

bool WriteRegistryDword(const std::string& name, uint32_t value) {
    RegistryStore store = RegistryStore::ForUser();
    return ReportFailedWrite(store.WriteDword(name, value), store, name);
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
