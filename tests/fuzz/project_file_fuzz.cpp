// The project file's whole load path: the XML reader, then every element the project reads.
#include <cstddef>
#include <cstdint>

#include "app/core/kv_except.h"
#include "project/project.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = kvfuzz::WriteScratchFile("project.xml", data, size).string();
    CProject project;
    try {
        project.Load(file);
    } catch (const CKVExcept&) {
        // A file the reader refuses: the project's own answer to it.
    }
    return 0;
}
