/*
 * Checks how the user's folders are derived from the environment, from user-dirs.dirs and from the
 * state of the disk. Each test makes an empty scratch folder, points HOME or an XDG variable at it
 * for its own scope, and compares the returned paths. The environment belongs to the whole
 * process, so the old values must be back before another test runs.
 */
#include "platform/sys/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform::sys;

namespace {
// Points one environment variable elsewhere for the scope.
class ScopedEnv {
public:
    // A null value removes the variable. The name is kept as a pointer, so it must outlive this
    // object, as the literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set but empty; the destructor unsets the
    // first and restores the second.
    bool had_ = false;
};

// The process id keeps parallel runs apart, and removing the folder first clears what an earlier
// test or run left.
fs::path ScratchFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / ("kv-folders-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
}  // namespace

TEST(Folders, UserDataFolderFollowsXdgAndIsCreated) {
    fs::path base = ScratchFolder("data");
    ScopedEnv env("XDG_DATA_HOME", base.c_str());
    EXPECT_EQ(UserDataFolder(), base / "Kestrava");
    EXPECT_TRUE(fs::is_directory(base / "Kestrava"));
}

TEST(Folders, RelativeXdgValueFallsBackToHome) {
    fs::path home = ScratchFolder("home");
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv env("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(UserDataFolder(), home / ".local/share/Kestrava");
}

TEST(Folders, UserDirsFileAndFallbacks) {
    fs::path home = ScratchFolder("userdirs");
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv c("XDG_CONFIG_HOME", (home / ".config").c_str());
    // No user-dirs.dirs exists yet, so the answer is the plain name under HOME.
    EXPECT_EQ(PicturesFolder(), home / "Pictures");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                      "XDG_VIDEOS_DIR=\"/abs/Videos\"\n";
    EXPECT_EQ(PicturesFolder(), home / "Bilder");
    EXPECT_EQ(VideosFolder(), fs::path("/abs/Videos"));
    // The file written above has no entry for downloads, so this one still falls back while the
    // other two follow the file.
    EXPECT_EQ(DownloadsFolder(), home / "Downloads");
}

TEST(Folders, RuntimeFolderIsPrivateAndRefusedWhenOpenToOthers) {
    fs::path base = ScratchFolder("runtime");
    ScopedEnv env("XDG_RUNTIME_DIR", base.c_str());
    fs::path folder = RuntimeFolder();
    ASSERT_EQ(folder, base / "kestrava");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    chmod(folder.c_str(), 0777);
    // The folder exists but others may enter it now, and the refusal shows as an empty path.
    EXPECT_TRUE(RuntimeFolder().empty());
    fs::remove(folder);
    // The link leads to a real directory of the same user, and is refused all the same.
    fs::create_directory_symlink(base, folder);
    EXPECT_TRUE(RuntimeFolder().empty());
}

TEST(Folders, ExecutableFolderHoldsThisProgram) {
    EXPECT_TRUE(fs::exists(ExecutablePath()));
    EXPECT_EQ(ExecutablePath().parent_path(), ExecutableFolder());
}
