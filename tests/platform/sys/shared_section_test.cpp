/*
 * Checks named memory sections backed by files in the runtime folder. Create makes a new
 * zero-filled file with mode 0600 and maps it, and Open maps an existing file only if it is
 * private to this user and large enough. The creator's Close removes the name, but only while it
 * still refers to the file that creator made. Refusal tells a file that was rejected from one that
 * does not exist.
 */
#include "platform/sys/shared_section.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/sys/folders.h"

using platform::sys::SharedSection;
namespace fs = std::filesystem;

namespace {

fs::path FileOf(const std::string& name) { return platform::sys::RuntimeFolder() / name; }

// Removes any earlier file first, then sets the mode with chmod, because the mode a new file gets
// from ofstream depends on the umask.
void PlantFile(const std::string& name, mode_t mode, size_t size = 64) {
    fs::remove(FileOf(name));
    std::ofstream(FileOf(name)) << std::string(size, 'x');
    ASSERT_EQ(::chmod(FileOf(name).c_str(), mode), 0);
}

TEST(SharedSection, CreatorAndOpenerShareBytesAndOnlyTheCreatorRemovesTheName) {
    SharedSection made;
    ASSERT_TRUE(made.Create("kv_section_share", 4096));
    struct stat st {};
    ASSERT_EQ(::stat(FileOf("kv_section_share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 4096);
    {
        SharedSection seen;
        ASSERT_TRUE(seen.Open("kv_section_share", 4096));
        // Written through one mapping and read through the other, near the end of the 4096 bytes,
        // which shows that both map the same memory.
        std::memcpy(made.Data() + 4000, "hello", 5);
        EXPECT_EQ(std::memcmp(seen.Data() + 4000, "hello", 5), 0);
        EXPECT_FALSE(seen.Open("kv_section_share", 4097)) << "a section smaller than asked";
    }
    EXPECT_TRUE(fs::exists(FileOf("kv_section_share")));
    made.Close();
    EXPECT_FALSE(fs::exists(FileOf("kv_section_share")));
}

TEST(SharedSection, CreateReplacesWhatAnEarlierRunLeft) {
    // The leftover is full of 'x' and has a wider mode, so a first byte of 0 proves that it was
    // not reused.
    PlantFile("kv_section_left", 0644, 10);
    SharedSection made;
    ASSERT_TRUE(made.Create("kv_section_left", 128));
    EXPECT_EQ(made.Data()[0], 0) << "a fresh zero-filled file, not the leftover";
    EXPECT_EQ(fs::file_size(FileOf("kv_section_left")), 128u);
    fs::remove(FileOf("kv_section_left"));
    // The link points at nothing. If Create followed it, the target would appear in /tmp, which
    // the last check rules out.
    fs::create_symlink("/tmp/kv_section_elsewhere", FileOf("kv_section_left"));
    ASSERT_TRUE(made.Create("kv_section_left", 128));
    EXPECT_FALSE(fs::is_symlink(FileOf("kv_section_left")));
    EXPECT_FALSE(fs::exists("/tmp/kv_section_elsewhere"));
}

TEST(SharedSection, OpenRefusesFilesThatAreNotPrivatelyOurs) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"group bits", [](const std::string& n) { PlantFile(n, 0640); }},
        {"other bits", [](const std::string& n) { PlantFile(n, 0606); }},
        {"executable", [](const std::string& n) { PlantFile(n, 0700); }},
        {"another owner",
         [](const std::string& n) {
             PlantFile(n, 0600);
             // A group of -1 leaves the group unchanged, so the owner is the only thing wrong with
             // this file.
             ASSERT_EQ(::chown(FileOf(n).c_str(), 65534, static_cast<gid_t>(-1)), 0);
         }},
        {"symbolic link",
         [](const std::string& n) {
             PlantFile("kv_section_target", 0600);
             fs::create_symlink(FileOf("kv_section_target"), FileOf(n));
         }},
        {"folder", [](const std::string& n) { fs::create_directory(FileOf(n)); }},
    };
    if (::getuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    for (const Case& c : cases) {
        // remove_all is needed because a case may leave a folder behind.
        fs::remove_all(FileOf("kv_section_bad"));
        c.plant("kv_section_bad");
        SharedSection seen;
        EXPECT_FALSE(seen.Open("kv_section_bad", 16)) << c.what;
        EXPECT_FALSE(seen.Refusal().empty()) << c.what;
        // symlink_status looks at the link itself, so the check does not depend on its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(FileOf("kv_section_bad")))) << c.what << ": opening never removes";
    }
    fs::remove_all(FileOf("kv_section_bad"));
    SharedSection seen;
    EXPECT_FALSE(seen.Open("kv_section_bad", 16));
    EXPECT_TRUE(seen.Refusal().empty()) << "a missing file is no refusal";
    EXPECT_FALSE(seen.Open("../kv_section_bad", 16));
    EXPECT_FALSE(seen.Create("", 16));
    EXPECT_FALSE(seen.Create("kv_section_empty", 0));
}

TEST(SharedSection, CloseLeavesANewerFileOfTheSameNameAlone) {
    SharedSection first, second;
    ASSERT_TRUE(first.Create("kv_section_twice", 64));
    ASSERT_TRUE(second.Create("kv_section_twice", 64));
    // The name now belongs to the second section's file, and removing it here would make the Open
    // below fail.
    first.Close();
    SharedSection seen;
    EXPECT_TRUE(seen.Open("kv_section_twice", 64));
}

}  // namespace
