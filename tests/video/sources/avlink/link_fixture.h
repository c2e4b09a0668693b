#pragma once
// A private runtime folder per test process (the link's names repeat in every process: the
// first endpoint is always 1), the fake peer's record file, and reading what it wrote.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/folders.h"
#include "tests/tools/wait_for.h"

namespace avlinktest {

namespace fs = std::filesystem;

class LinkFixture : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kv_avlink_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::setenv("FAKE_BROVIX_RECORD", Record().c_str(), 1);
        ::unsetenv("FAKE_BROVIX");
    }
    void TearDown() override {
        oldRuntime_.empty() ? ::unsetenv("XDG_RUNTIME_DIR") : ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        fs::remove_all(folder_);
    }

    static fs::path Fake() { return platform::sys::ExecutableFolder() / "fake_brovix"; }
    static void Script(const char* words) { ::setenv("FAKE_BROVIX", words, 1); }
    fs::path Record() const { return folder_ / "record"; }
    static fs::path LinkFile(const std::string& name) { return platform::sys::RuntimeFolder() / name; }

    // The fake's lines that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::ifstream in(Record());
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    bool WaitForLines(const std::string& prefix, size_t count) const {
        return kvtest::WaitUntil([&] { return Lines(prefix).size() >= count; });
    }

    fs::path folder_;

private:
    std::string oldRuntime_;
};

inline int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// The peer is gone or a zombie waiting for its parent.
inline bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
}

}  // namespace avlinktest
