#include "base/system_helpers.h"

#include <gtest/gtest.h>

#include "base/app_folders.h"
#include "kestrava_version.h"
#include "platform/sys/folders.h"
#include "platform/sys/result_code.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(SystemHelpers, FileVersion) {
    uint64_t packed = PackFileVersion(10, 2, 5, 33);
    EXPECT_EQ(packed & 0xFFFF, 10u);
    EXPECT_EQ(packed >> 16 & 0xFFFF, 2u);
    EXPECT_EQ(packed >> 32 & 0xFFFF, 5u);
    EXPECT_EQ(packed >> 48, 33u);
    EXPECT_EQ(FileVersionText(packed), "10.2.5");

    uint64_t own = GetFileVersion(nullptr);
    EXPECT_EQ(own, PackFileVersion(KV_VERSION_MAJOR, KV_VERSION_MINOR, KV_VERSION_BUILD, KV_VERSION_REVISION));
    EXPECT_EQ(FileVersionText(own), KV_VERSION_TEXT);
    EXPECT_EQ(GetFileVersion(platform::sys::ExecutablePath().c_str()), own);
    EXPECT_EQ(GetFileVersion("/bin/sh"), 0u);  // no version information
    EXPECT_EQ(GetFileVersion("/no/such/file"), 0u);
}

TEST(SystemHelpers, FormatErrorText) {
    struct Case { uint32_t code; const char* text; } cases[] = {
        {0, ""},
        {2, "No such file or directory\r\n"},
        {platform::sys::ResultFromErrno(ENOENT), "No such file or directory\r\n"},
        {platform::sys::ResultFromErrno(EACCES), "Permission denied\r\n"},
        {platform::sys::ResultFromErrno(ENOSPC), "No space left on device\r\n"},
        {platform::sys::kResultFail, "Unspecified error\r\n"},
        {0x12345, ""},  // no message
    };
    for (const auto& c : cases) EXPECT_EQ(FormatErrorText(c.code), c.text) << std::hex << c.code;
}

TEST(Folders, ResourceFolderBesideTheExecutableWinsOverTheDevelopmentTree) {
    char pattern[] = "/tmp/kv-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::path exe = root / "build" / "bin";
    fs::create_directories(exe);
    EXPECT_EQ(LocateFolder(exe, "res", "../../res"), "");
    fs::create_directories(root / "res");
    EXPECT_EQ(LocateFolder(exe, "res", "../../res"), (root / "res").string() + "/");
    fs::create_directories(exe / "res");
    EXPECT_EQ(LocateFolder(exe, "res", "../../res"), (exe / "res").string() + "/");
    std::ofstream(exe / "libs") << "a file, not a folder";
    EXPECT_EQ(LocateFolder(exe, "libs", "../../libs"), "");
    fs::remove_all(root);
}

TEST(Folders, UserDataFolderHasNoTrailingSeparatorAndExists) {
    std::string folder = GetUserDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(fs::path(folder).filename(), "Kestrava");
    EXPECT_TRUE(fs::is_directory(folder));
    std::string resources = GetResourceFolder();
    if (!resources.empty()) {
        EXPECT_EQ(resources.back(), '/');
        EXPECT_EQ(GetResourceFolder(), resources);
    }
}
