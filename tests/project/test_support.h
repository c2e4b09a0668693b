#pragma once
// Shared helpers of the project tests: a scratch data folder per test and access to the log.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/logfile.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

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

// Writes a document whose root "project" holds what `body` writes; returns the file's bytes.
inline std::string WriteProjectDocument(const std::filesystem::path& path,
                                        const std::function<void(kestrava::CXmlFile&)>& body) {
    {
        kestrava::CXmlFile file(kestrava::CXmlFile::kWrite);
        file.Open(path);
        file.OpenTag("project");
        body(file);
        file.CloseTag();
    }
    return ReadFile(path);
}

// Puts the text into the file and reads it into the tree below `root`.
inline void ReadDocument(const std::filesystem::path& path, const std::string& text, kestrava::CXmlNode& root) {
    WriteFile(path, text);
    kestrava::CXmlFile file(kestrava::CXmlFile::kRead);
    file.Open(path);
    kestrava::CXmlNode::ReadTree(file, root);
}

// The process runs under a German locale (decimal commas, as the UI toolkit may set) for the
// object's life, built into `scratch` when the system has none; "C" again afterwards.
class DecimalCommaLocale {
public:
    explicit DecimalCommaLocale(const std::filesystem::path& scratch) {
        german_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
        if (!german_) {
            const std::filesystem::path locales = scratch / "locales";
            std::filesystem::create_directories(locales);
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.utf8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return;
            setenv("LOCPATH", locales.c_str(), 1);
            german_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
        }
        if (!german_) return;
        char probe[32] = "";
        if (setlocale(LC_ALL, "de_DE.UTF-8")) std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        active_ = std::string(probe) == "1,5";
        // A locale that exists but does not take effect is a fault of the set-up, not a skip.
        EXPECT_TRUE(active_) << "de_DE.UTF-8 is not in effect";
    }
    ~DecimalCommaLocale() {
        setlocale(LC_ALL, "C");
        if (german_) freelocale(german_);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    // False when no such locale could be had (the caller skips) or it did not take effect.
    bool Active() const { return active_; }

private:
    locale_t german_ = static_cast<locale_t>(0);
    bool active_ = false;
};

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
