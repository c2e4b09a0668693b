// Chromium's command line and the page queries' answers: pure functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brovix/chromium_switches.h"
#include "brovix/page_queries.h"

namespace {

using Switches = std::vector<std::string>;

// The vectors are compared whole, so order counts as much as content: the given switches keep
// their places and the added ones follow. A new default switch or another order therefore changes
// every row.
TEST(ChromiumSwitches, OursJoinTheGivenOnes) {
    struct Case {
        Switches given;
        Switches expected;
    };
    // A given --enable-gpu holds back both --disable-gpu switches, but --enable-gpu-rasterization
    // does not, so the name must match in full. Given feature lists grow in place: "A,B" becomes
    // "A,B,HardwareMediaKeyHandling", and a bare --disable-features gets "=," before the name. A
    // given autoplay policy is taken out and ours goes to the end.
    const Case cases[] = {
        {{},
         {"--disable-gpu", "--disable-gpu-compositing", "--disable-features=HardwareMediaKeyHandling",
          "--autoplay-policy=no-user-gesture-required"}},
        {{"--enable-gpu"},
         {"--enable-gpu", "--disable-features=HardwareMediaKeyHandling", "--autoplay-policy=no-user-gesture-required"}},
        {{"--disable-features=A,B", "--lang=de"},
         {"--disable-features=A,B,HardwareMediaKeyHandling", "--lang=de", "--disable-gpu", "--disable-gpu-compositing",
          "--autoplay-policy=no-user-gesture-required"}},
        {{"--disable-features"},
         {"--disable-features=,HardwareMediaKeyHandling", "--disable-gpu", "--disable-gpu-compositing",
          "--autoplay-policy=no-user-gesture-required"}},
        {{"--autoplay-policy=user-gesture-required", "--enable-gpu-rasterization"},
         {"--enable-gpu-rasterization", "--disable-gpu", "--disable-gpu-compositing",
          "--disable-features=HardwareMediaKeyHandling", "--autoplay-policy=no-user-gesture-required"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brovix::ChromiumSwitches(c.given), c.expected) << ::testing::PrintToString(c.given);
}

// Runs of spaces and tabs separate words and blank text gives none; a comma does not split, so
// "--disable-features=A,B" stays one switch.
TEST(ChromiumSwitches, TheSettingsValueGivesItsWords) {
    EXPECT_EQ(brovix::SwitchesFromSetting(""), Switches{});
    EXPECT_EQ(brovix::SwitchesFromSetting(" \t "), Switches{});
    EXPECT_EQ(brovix::SwitchesFromSetting("  --enable-gpu\t--disable-features=A,B "),
              (Switches{"--enable-gpu", "--disable-features=A,B"}));
}

TEST(PageQueries, AnswersCarryTheCallbackIdAndSortedSpacedJson) {
    struct Case {
        const char* name;
        int32_t callbackId;
        int width, height;
        const char* json;  // null: no answer
    };
    // Ids 0 and -1 are answered like others, so no id may serve as a mark for "no answer". Names
    // match exactly: another letter case or a trailing space gives none.
    const Case cases[] = {
        {"getCurrentScene", 7, 1280, 720, R"({"height": 720, "name": "getCurrentScene", "width": 1280})"},
        {"getCurrentScene", -1, 1, 1, R"({"height": 1, "name": "getCurrentScene", "width": 1})"},
        {"getStatus", 0, 1280, 720, R"({"recording": true, "replaybuffer": true, "streaming": true})"},
        {"getstatus", 1, 1280, 720, nullptr},
        {"", 1, 1280, 720, nullptr},
        {"getStatus ", 1, 1280, 720, nullptr},
    };
    for (const Case& c : cases) {
        const auto answer = brovix::AnswerPageQuery(c.name, c.callbackId, c.width, c.height);
        // Without an answer there is nothing to dereference, so the row ends here.
        if (!c.json) {
            EXPECT_FALSE(answer) << '"' << c.name << '"';
            continue;
        }
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->callbackId, c.callbackId);
        EXPECT_EQ(answer->json, c.json);
    }
}

// nlohmann::json keeps object keys sorted, so "b" given first comes out after "a"; array order
// stays, and an empty object gets no inner space.
TEST(PageQueries, NestedValuesAreSpacedTheSameWay) {
    const nlohmann::json value = {{"b", {1, 2}}, {"a", {{"y", "t\"x"}, {"x", nullptr}}}, {"c", nlohmann::json::object()}};
    EXPECT_EQ(brovix::SpacedJson(value), R"({"a": {"x": null, "y": "t\"x"}, "b": [1, 2], "c": {}})");
}

}  // namespace
