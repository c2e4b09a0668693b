// How a tip picks its provider, rule, picture and texts.
#include "app/tip_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_test_home.h"

using namespace kestrava;

namespace {

// The text doubles as the rule's label, so an expectation can tell which of two rules with equal
// amounts was chosen.
NotifyRule Rule(uint32_t amount, std::string text = {}) {
    NotifyRule rule;
    rule.amount = amount;
    rule.text = std::move(text);
    return rule;
}

// The text of the chosen rule, or "none".
std::string Chosen(const std::vector<NotifyRule>& rules, uint32_t amount) {
    // Null means that no rule applies to the amount. The text is returned as a copy, so a caller
    // may pass a temporary list whose rules are gone after the statement.
    const NotifyRule* rule = ChooseTipRule(rules, amount);
    return rule ? rule->text : "none";
}

}  // namespace

TEST(TipRules, TheLargestAmountNotAboveTheTipWinsAndTheLastOfEqualAmounts) {
    // Unsorted on purpose, so list order can't stand in for amount order. For a tip of 49, the
    // rule for 50 is too high and two rules for 10 remain; the later one, "ten again", wins. The
    // rule for 0 catches tips below 10.
    const std::vector<NotifyRule> rules{Rule(10, "ten"), Rule(0, "any"), Rule(50, "fifty"), Rule(10, "ten again")};
    const struct {
        uint32_t tip;
        std::string rule;
    } cases[] = {
        {0, "any"},         {9, "any"},         {10, "ten again"}, {49, "ten again"},
        {50, "fifty"},      {51, "fifty"},      {4294967295u, "fifty"},
    };
    for (const auto& c : cases) EXPECT_EQ(Chosen(rules, c.tip), c.rule) << c.tip;
    // Amounts compare unsigned: the largest rule applies only to the largest tip.
    EXPECT_EQ(Chosen({Rule(4294967295u, "top")}, 4294967294u), "none");
    EXPECT_EQ(Chosen({Rule(4294967295u, "top")}, 4294967295u), "top");
    // Without a rule for 0, a tip below the smallest amount gets no rule.
    EXPECT_EQ(Chosen({Rule(5, "five"), Rule(7, "seven")}, 4), "none");
    EXPECT_EQ(Chosen({}, 100), "none");
}

TEST(TipRules, TheFirstActiveProviderByNumberIsTheOnlyOneLookedAt) {
    NotifyProvider inactive, active, other;
    active.active = other.active = true;
    active.user = "first";
    other.user = "second";
    // The providers are a temporary here, so the returned pointer is read within the same
    // statement and not kept.
    EXPECT_EQ(FirstActiveProvider({{0, inactive}, {2, other}})->user, "second");
    // Numbers are signed: -3 comes before 2.
    EXPECT_EQ(FirstActiveProvider({{-3, active}, {2, other}})->user, "first");
    EXPECT_EQ(FirstActiveProvider({{0, inactive}}), nullptr);
    EXPECT_EQ(FirstActiveProvider({}), nullptr);
}

// Reading stops at the first character that is no digit, so "12ab" gives 12 and "x12" gives 0.
// Values past 32 bits stay at 4294967295 instead of wrapping. Leading zeros don't count towards
// that limit, however many there are.
TEST(TipRules, AmountTable) {
    const struct {
        std::string text;
        uint32_t amount;
    } cases[] = {
        {"25", 25}, {"0025", 25}, {"0", 0}, {"", 0}, {"12ab", 12}, {"x12", 0},
        {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"99999999999999999999999", 4294967295u},
        {"000000000000000000000007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(TipAmount(c.text), c.amount) << c.text;
}

// The amount goes in as the text received, so "0025" keeps its zeros. An empty nick still uses up
// its token: of "$NICK$NICK" the second one remains. Tokens match only in upper case.
TEST(TipRules, OnlyTheFirstNickAndTheFirstAmountAreReplaced) {
    const struct {
        std::string text, nick, amount, shown;
    } cases[] = {
        {"Thanks $NICK for $AMOUNT! $NICK rocks", "fan_1", "0025", "Thanks fan_1 for 0025! $NICK rocks"},
        {"$AMOUNT $AMOUNT", "a", "7", "7 $AMOUNT"},
        {"no tokens", "a", "7", "no tokens"},
        {"$NICK$NICK", "", "7", "$NICK"},
        {"$nick $amount", "a", "7", "$nick $amount"},
        {"", "a", "7", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TipText(c.text, c.nick, c.amount), c.shown) << c.text;
}

TEST(TipRules, PictureChainFromThePathToTheBareNameToTheDefault) {
    AppTestHome home;
    const std::string folder = (home.Root() / "data").string();
    std::filesystem::create_directories(folder + "/sub");
    for (const char* name : {"img01.gif", "img03.gif", "Party.GIF", "sub/deep.gif"}) std::ofstream(folder + "/" + name) << "GIF";
    // A folder whose name would match the lookup, to show that existing under the right name is
    // not enough.
    std::filesystem::create_directories(folder + "/folder.gif");
    const std::string own = (home.Root() / "own.png").string();
    std::ofstream(own) << "png";

    const struct {
        std::string image, picture;
    } cases[] = {
        {own, own},                                  // a file at that path
        {"img03", folder + "/img03.gif"},            // a bare name
        {"IMG03", folder + "/img03.gif"},            // in another letter case
        {"party", folder + "/Party.GIF"},
        {"sub/deep", folder + "/sub/deep.gif"},      // a name with a folder, as written
        {"SUB/DEEP", folder + "/img01.gif"},         // ... never in another case
        {"img05", folder + "/img01.gif"},            // missing: the default
        {"folder", folder + "/img01.gif"},           // a folder is no picture
        {(home.Root() / "gone.gif").string(), folder + "/img01.gif"},
        {"", folder + "/img01.gif"},
    };
    for (const auto& c : cases) EXPECT_EQ(TipPicture(c.image, folder), c.picture) << c.image;
    // The number is padded to two digits. No img07.gif was created, so the path is built without
    // checking that the file exists.
    EXPECT_EQ(DefaultTipPicture(folder, 7), folder + "/img07.gif");
}
