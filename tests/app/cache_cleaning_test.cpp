/*
 * Checks when CleanCacheFiles() empties the program's data folder and which files it takes. The
 * version passed in is compared with the one kept in the registry; the result tells whether a
 * cleaning took place, and the new version is then stored. Each test works in its own temporary
 * home, so the data folder and the registry start out empty.
 */
#include "app/cache_cleaning.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_test_home.h"
#include "base/logfile.h"
#include "base/registry.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

}  // namespace

TEST(CacheCleaning, OnlyAfterVersionChange) {
    AppTestHome home;
    const fs::path data = home.DataFolder();
    const std::vector<fs::path> cached = {data / "scene1.png", data / "img01.gif", data / "Gifs/a.gif",
                                          data / "thumbnails/scenes/x.png", data / "loading.gif"};
    // Near misses that must survive: scene.jpg has another extension than the cached scene1.png,
    // and myimg.gif holds "img" but does not begin with it.
    const std::vector<fs::path> kept = {data / "recents/b1.png", data / "scene.jpg", data / "myimg.gif",
                                        data / "options.xml"};
    const auto populate = [&] {
        for (const auto& file : cached) Touch(file);
        for (const auto& file : kept) Touch(file);
    };

    populate();
    WriteRegistryString(kRegAppVersion, "1.2.3");
    EXPECT_FALSE(CleanCacheFiles("1.2.3"));
    for (const auto& file : cached) EXPECT_TRUE(fs::exists(file)) << file;

    EXPECT_TRUE(CleanCacheFiles("1.2.4"));
    for (const auto& file : cached) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(ReadRegistryString(kRegAppVersion), "1.2.4");

    // The files are put back, so the second call with 1.2.4 has something to delete and must still
    // leave it alone.
    populate();
    EXPECT_FALSE(CleanCacheFiles("1.2.4"));
    EXPECT_TRUE(fs::exists(data / "loading.gif"));
}

TEST(CacheCleaning, FirstRunWithoutStoredVersionCleans) {
    AppTestHome home;
    Touch(home.DataFolder() / "scene2.png");
    EXPECT_TRUE(CleanCacheFiles("1.0.0"));
    EXPECT_FALSE(fs::exists(home.DataFolder() / "scene2.png"));
}

// A store that cannot be written makes every start clean the cache again; the log says why, once.
TEST(CacheCleaning, UnwritableRegistryCleansOnEveryStartAndSaysWhyOnce) {
    AppTestHome home;
    // A folder cannot be opened for writing as a file, so the version is never stored and both
    // rounds look like a first start.
    fs::create_directories(home.Root() / ".config/Kestrava/registry");  // a folder in the store's place
    for (int start = 0; start < 2; ++start) {
        Touch(home.DataFolder() / "scene1.png");
        EXPECT_TRUE(CleanCacheFiles("1.2.3"));
        EXPECT_FALSE(fs::exists(home.DataFolder() / "scene1.png"));
    }
    std::stringstream log;
    log << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    const std::string line = "Failed to write registry value \"appver\" to \"" +
                             (home.Root() / ".config/Kestrava/registry").string() + "\"\r\n";
    const size_t first = log.str().find(line);
    ASSERT_NE(first, std::string::npos) << log.str();
    // Looks for the shorter text behind the first hit, so a second failure would be noticed
    // whatever value it names.
    EXPECT_EQ(log.str().find("Failed to write registry value", first + 1), std::string::npos);
}
