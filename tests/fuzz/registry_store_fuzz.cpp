// The per-user registry store's file reader, and the writer on what it read: a file the reader
// takes must come back the same after a rewrite.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sys/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::sys::RegistryStore;
    const std::optional<RegistryStore::Values> values =
        RegistryStore::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!values) return 0;
    const std::optional<RegistryStore::Values> again = RegistryStore::Parse(RegistryStore::Serialize(*values));
    if (!again || *again != *values) __builtin_trap();
    return 0;
}
