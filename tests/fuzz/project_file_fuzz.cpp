// The project file's whole load path: the XML reader, then every element the project reads.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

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
        // A file the XML reader refuses: the load's own answer to it.
    } catch (const std::logic_error& e) {
        // A number the element readers cannot take, with the texts of the standard conversions
        // they stand for (project/number_text.h); any other logic error is a finding.
        const std::string_view what = e.what();
        if (!what.starts_with("invalid sto") && !what.ends_with("argument out of range")) throw;
    }
    return 0;
}
