#pragma once
// A runtime folder of the test's own (XDG_RUNTIME_DIR), so that link names, connection ids and
// kestrava's instance lock never meet those of tests running beside it. Made and set for the
// whole test process before anything uses the runtime folder; removed when the process ends.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kvtest {

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brovix-test.XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The one of this test process, made before main.
inline const PrivateRuntimeFolder g_runtime;

}  // namespace kvtest
