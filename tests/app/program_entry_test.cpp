#include "app/program_entry.h"

#include <gtest/gtest.h>

#include "app/driver_installer.h"
#include "app/libs_loader.h"
#include "base/system_helpers.h"

TEST(ProgramEntry, BannerShowsMajorMinorBuild) {
    EXPECT_EQ(StartBannerText(PackFileVersion(1, 0, 0, 0)), "v1.0.0 x64 beta");
    EXPECT_EQ(StartBannerText(PackFileVersion(3, 2, 17, 9)), "v3.2.17 x64 beta");
    EXPECT_EQ(StartBannerText(0), "v0.0.0 x64 beta");
}

TEST(ProgramEntry, DriverCommandsInOrder) {
    const auto commands = DriverInstallCommands("/opt/kv");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::vector<std::string>{"remove", "*kestrava*"}));
    EXPECT_EQ(commands[1], (std::vector<std::string>{"install", "/opt/kv/driver/video/x64/Win10/kestrava_hd_driver.inf",
                                                     "kestrava_hd_driver"}));
    EXPECT_EQ(commands[2], (std::vector<std::string>{"install", "/opt/kv/driver/audio/x64/Win10/KestravaAudio.inf",
                                                     "KestravaAudio"}));
}

TEST(ProgramEntry, RunCommandLineNeedsAnAbsoluteProgram) {
    EXPECT_TRUE(RunCommandLine("/bin/false", {}));  // ran; its status is not examined
    EXPECT_FALSE(RunCommandLine("false", {}));
    EXPECT_FALSE(RunCommandLine("/nonexistent/tool", {"remove"}));
}

TEST(ProgramEntry, MissingLibraryGivesNull) {
    EXPECT_EQ(LoadLibraryFromLibs("libkv-no-such-library.so.9"), nullptr);
    EXPECT_NE(LoadLibraryFromLibs("libc.so.6"), nullptr);
}
