#include "base/app_settings.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(AppSettings, ParsesNamesAndValuesSkippingCommentsAndBrokenLines) {
    const AppSettings settings = ParseAppSettings(
        "# comment\tnot a setting\n"
        "\n"
        "cue\trtsp://[user:pass@]10.0.0.1:554\r\n"
        "no tab here\n"
        "\tnameless\n"
        "tabs\ta\tb\n"
        "cue\tlater wins\n"
        "empty\t");
    EXPECT_EQ(settings, (AppSettings{{"cue", "later wins"}, {"tabs", "a\tb"}, {"empty", ""}}));
}

TEST(AppSettings, TheShippedTableGivesBothCueTextsAndAMissingFileGivesNone) {
    // The build copies res/settings.tsv beside the tests as beside the programs.
    LoadAppSettings(DefaultAppSettingsFile());
    EXPECT_EQ(GetAppSetting("browser_address_cue"), "https://www.example.com/");
    EXPECT_EQ(GetAppSetting("ipcam_address_cue"), "rtsp://[username:password@]192.168.1.64:554");
    EXPECT_EQ(GetAppSetting("no_such_setting"), "");
    LoadAppSettings(DefaultAppSettingsFile().parent_path() / "missing.tsv");
    EXPECT_EQ(GetAppSetting("browser_address_cue"), "");
    LoadAppSettings(DefaultAppSettingsFile());
}
