#include "base/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/kv_except.h"

namespace fs = std::filesystem;

namespace {
fs::path Scratch(const char* name) {
    fs::path p = fs::temp_directory_path() / ("kv-files-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p.parent_path());
    return p;
}
}  // namespace

TEST(CreateDirectoryTree, CreatesEveryMissingLevelAndAcceptsExisting) {
    fs::path base = Scratch("tree");
    for (const fs::path& p : {base / "thumbnails/scenes", base / "thumbnails/scenes/", base / "a/b/c/d"}) {
        EXPECT_NO_THROW(CreateDirectoryTree(p)) << p;
        EXPECT_TRUE(fs::is_directory(p)) << p;
    }
    EXPECT_NO_THROW(CreateDirectoryTree(base / "a"));
}

TEST(CreateDirectoryTree, FileInTheWayThrowsSameNameMessage) {
    fs::path base = Scratch("blocked");
    fs::create_directories(base / "thumbnails");
    std::ofstream(base / "thumbnails/scenes") << "x";
    try {
        CreateDirectoryTree(base / "thumbnails/scenes");
        FAIL() << "no exception";
    } catch (const CKVExcept& e) {
        EXPECT_EQ(std::string(e.Message()), "Could not create directory \"" + (base / "thumbnails/scenes").string() +
                                                "\" because a file with the same name exists");
    }
    EXPECT_THROW(CreateDirectoryTree(base / "thumbnails/scenes/deeper"), CKVExcept);
    EXPECT_THROW(CreateDirectoryTree("/proc/kv-not-allowed/x"), CKVExcept);
}

TEST(SaveResourceToFile, WritesEmbeddedBytesAndReportsMissing) {
    fs::path file = Scratch("res.txt");
    std::ofstream(file) << "old content that is longer than the resource";
    ASSERT_TRUE(SaveResourceToFile("Test_Hello", "TEXT", file));
    std::stringstream s;
    s << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(s.str(), "Kestrava test resource\n");
    EXPECT_FALSE(SaveResourceToFile("MISSING", "TEXT", Scratch("missing.txt")));
    EXPECT_FALSE(fs::exists(Scratch("missing.txt")));
    EXPECT_FALSE(SaveResourceToFile("TEST_HELLO", "TEXT", "/proc/kv-no-dir/x.txt"));
}
