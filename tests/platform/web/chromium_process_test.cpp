/*
 * Checks the command line built for Chromium, the life of a profile folder, and a start that
 * fails. The argument checks work on strings alone, while the folder and start checks use a real
 * temporary parent folder and look at what is left in it. No browser runs here: each program given
 * to Start is one it has to refuse.
 */
#include "platform/web/chromium_process.h"
#include "platform/web/profile_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/platform/web/web_test_support.h"

using platform::web::ChromiumProcess;
using platform::web::ProfileFolder;
namespace fs = std::filesystem;

namespace {

bool Has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(ChromiumProcess, ThePipeNeverAPortAndTheSandboxOffOnlyForRoot) {
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot);
        const auto args = ChromiumProcess::Arguments("/run/p", {"--mute-audio"}, asRoot);
        EXPECT_TRUE(Has(args, "--remote-debugging-pipe"));
        EXPECT_TRUE(Has(args, "--user-data-dir=/run/p"));
        EXPECT_TRUE(Has(args, "--block-new-web-contents"));
        EXPECT_TRUE(Has(args, "--mute-audio"));
        EXPECT_EQ(Has(args, "--no-sandbox"), asRoot);
        // The search looks inside each argument, so the switch is found with or without a port
        // value behind it.
        for (const auto& arg : args) EXPECT_EQ(arg.find("remote-debugging-port"), std::string::npos);
    }
}

TEST(ProfileFolder, LivesLockedWhileOwnedAndStaleOnesAreSwept) {
    kvtest::TempFolder parent;
    // What a killed owner left: a profile no one locks, with contents.
    fs::create_directories(parent.Path() / "web-profile-stale1" / "Default");
    std::ofstream(parent.Path() / "web-profile-stale1" / "Default" / "Preferences") << "{}";
    fs::create_directories(parent.Path() / "unrelated");
    {
        auto first = ProfileFolder::Create(parent.Path());
        ASSERT_TRUE(first);
        EXPECT_FALSE(fs::exists(parent.Path() / "web-profile-stale1"));
        EXPECT_TRUE(fs::exists(parent.Path() / "unrelated"));
        EXPECT_EQ(first->Path().parent_path(), parent.Path());
        EXPECT_EQ(first->Path().filename().string().rfind("web-profile-", 0), 0u);
        // A second start sweeps, but not a profile whose owner lives.
        auto second = ProfileFolder::Create(parent.Path());
        ASSERT_TRUE(second);
        EXPECT_TRUE(fs::is_directory(first->Path()));
        EXPECT_NE(first->Path(), second->Path());
        // Copied first, because reset() destroys the object that knows the path.
        const fs::path firstPath = first->Path();
        first.reset();
        EXPECT_FALSE(fs::exists(firstPath)) << "removed when its owner lets go";
    }
    // The second profile went with the end of the block, and the stale one was swept by the first
    // Create.
    EXPECT_EQ(std::distance(fs::directory_iterator(parent.Path()), fs::directory_iterator()), 1) << "only the unrelated";
    EXPECT_FALSE(ProfileFolder::Create(""));
    EXPECT_FALSE(ProfileFolder::Create(parent.Path() / "missing"));
}

TEST(ChromiumProcess, AProgramThatCannotRunIsRefusedWithoutLeavingAProfile) {
    kvtest::TempFolder parent;
    ChromiumProcess chromium;
    std::string error;
    // A bare name instead of an absolute path, a path that does not exist, and a file that is
    // normally there on Linux but is not executable. The error has to name the program in each
    // case.
    for (const fs::path& program : {fs::path("chromium-headless-shell"), fs::path("/nonexistent/chromium"), fs::path("/etc/hostname")}) {
        EXPECT_FALSE(chromium.Start(program, {}, parent.Path(), error));
        EXPECT_NE(error.find(program.string()), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_empty(parent.Path()));
    EXPECT_EQ(chromium.ProcessGroup(), -1);
}

}  // namespace
