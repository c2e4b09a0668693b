#pragma once
// Shared helpers of the project tests: a scratch data folder per test and access to the log.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core/logfile.h"

namespace kvtest {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("KV_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(KV_TEST_SOURCE_DIR);
}

// Every test gets its own empty folder, which is also the user data folder's parent
// (XDG_DATA_HOME), so files of one test never meet those of another running in parallel.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-project-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        logStart_ = std::filesystem::exists(g_logfile.Path()) ? std::filesystem::file_size(g_logfile.Path()) : 0;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path DataFolder() const { return dir_ / "Kestrava"; }
    // What this process (and any other) logged since the test started.
    std::string LogSinceStart() const {
        std::string all = ReadFile(g_logfile.Path());
        return all.size() > logStart_ ? all.substr(logStart_) : std::string();
    }
    bool Logged(const std::string& line) const { return LogSinceStart().find(" " + line + "\r\n") != std::string::npos; }

    std::filesystem::path dir_;
    uintmax_t logStart_ = 0;
};

}  // namespace kvtest
