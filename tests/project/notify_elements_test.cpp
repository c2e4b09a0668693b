/*
 * Checks how notification providers and the notifier's screen area travel between a
 * NotifyProviderMap and the <nproviders> element of a project file. The fixture writes a map to a
 * scratch file and returns its text, or parses a text into a node tree and runs the reader on it.
 * The area takes no part in the map: it goes through the process-wide notifier, so a test that
 * cares about it registers a FakeNotifier first, and the fake's lifetime decides whether an area
 * is written or applied. Other tests feed hand-written XML to fix the rules for defaults, repeats,
 * flags and bad numbers.
 */
#include "project/notify_elements.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fake_notifier.h"
#include "project/xml_file.h"
#include "project/xml_node.h"
#include "test_support.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

class NotifyElementsTest : public kvtest::ScratchTest {
protected:
    // The providers are written inside a whole project document, so the returned text includes the
    // declaration and the <project> root.
    std::string Write(const NotifyProviderMap& providers) {
        return kvtest::WriteProjectDocument(dir_ / "providers.xml",
                                            [&](CXmlFile& file) { file.WriteNotifyProviders(providers); });
    }
    // Reads into a map that holds stale content, which the reader must drop.
    NotifyProviderMap Read(const std::string& document) {
        CXmlNode root;
        kvtest::ReadDocument(dir_ / "providers.xml", document, root);
        // No test document uses provider number 7, so a reader that only added to the map would
        // fail the checks for size, emptiness or equality.
        NotifyProviderMap providers{{7, NotifyProvider{{}, "stale", "", true}}};
        // The reader gets the root of the tree and finds <nproviders> below it by itself, even
        // inside another element.
        kestrava::ReadNotifyProvidersElement(&root, providers);
        return providers;
    }
    NotifyProviderMap ReadBody(const std::string& body) { return Read("<project>" + body + "</project>"); }

    static NotifyRule Rule(uint32_t amount, const char* image, int32_t durationType, uint32_t duration,
                           const char* text, bool showAmount, bool showText) {
        return NotifyRule{amount, image, durationType, duration, text, showAmount, showText};
    }

    // Several providers, one with rules in an order that is not sorted by amount.
    static NotifyProviderMap GoldenProviders() {
        // The values sit at the edges of the format: a negative provider number, a provider
        // without rules, a negative duration type, the largest 32-bit duration, and text with
        // quotes, markup characters and non-ASCII letters that must survive escaping.
        NotifyProviderMap providers;
        providers[2] = NotifyProvider{{Rule(50, "/home/u/gifs/big & loud.gif", 1, 8000, "Wow $NICK <3", true, true),
                                       Rule(0, "img02", 0, 2, "", false, true),
                                       Rule(10, "", 1, 4294967295u, "Thanks, \"$NICK\": $AMOUNT Grüße", true, false)},
                                      "room_two",
                                      "id-2",
                                      true};
        providers[-1] = NotifyProvider{{Rule(0, "", -5, 0, "", true, true)}, "", "", false};
        providers[0] = NotifyProvider{{}, "solo", "", false};
        return providers;
    }
};

}  // namespace

TEST_F(NotifyElementsTest, GoldenProvidersWriteByteForByteAndReadBackInRuleOrder) {
    // The layout's values are x, y, width, height, mode and duration. Only the first four are
    // expected to come back from the file.
    kvtest::FakeNotifier notifier({900, 380, 356, 340, 0, 1});
    const std::string text = Write(GoldenProviders());
    EXPECT_EQ(text, kvtest::ReadFile(kvtest::SourceDir() / "tests/fixtures/project/notify_providers_golden.xml"));

    // A load puts the stored area into the notifier; how a notification plays is not stored.
    notifier.layout = {1, 2, 3, 4, 1, 6000};
    // The layout was changed after the write, so 900, 380, 356 and 340 can only come from the
    // text, while mode 1 and duration 6000 show that the reader keeps the rest of the current
    // layout.
    const NotifyProviderMap back = Read(text);
    EXPECT_EQ(back, GoldenProviders());
    ASSERT_EQ(back.at(2).rules.size(), 3u);
    EXPECT_EQ(back.at(2).rules[0].amount, 50u);
    EXPECT_EQ(back.at(2).rules[1].amount, 0u);
    EXPECT_EQ(back.at(2).rules[2].amount, 10u);
    EXPECT_EQ(notifier.layout.x, 900);
    EXPECT_EQ(notifier.layout.y, 380);
    EXPECT_EQ(notifier.layout.width, 356);
    EXPECT_EQ(notifier.layout.height, 340);
    EXPECT_EQ(notifier.layout.mode, 1);
    EXPECT_EQ(notifier.layout.duration, 6000);
}

TEST_F(NotifyElementsTest, EmptyMapWritesTheElementWithTheAreaOnlyWhenANotifierExists) {
    // No notifier is registered yet, so there is no area to store and the element stays empty.
    EXPECT_EQ(Write({}), std::string(kDeclaration) + "<project>\n  <nproviders></nproviders>\n</project>\n");
    EXPECT_TRUE(Read(Write({})).empty());
    kvtest::FakeNotifier notifier({-10, 20, 356, 340, 0, 1});
    const std::string text = Write({});
    EXPECT_EQ(text, std::string(kDeclaration) +
                        "<project>\n  <nproviders>\n"
                        "    <position>\n      <x>-10</x>\n      <y>20</y>\n    </position>\n"
                        "    <size>\n      <width>356</width>\n      <height>340</height>\n    </size>\n"
                        "  </nproviders>\n</project>\n");
    EXPECT_TRUE(Read(text).empty());
}

TEST_F(NotifyElementsTest, FileWithoutProvidersGivesAnEmptyMapAndLeavesTheAreaAlone) {
    kvtest::FakeNotifier notifier({5, 6, 7, 8, 0, 1});
    EXPECT_TRUE(ReadBody("<streams></streams>").empty());
    // The write count is needed because writing the same values back would leave the layout
    // looking untouched.
    EXPECT_EQ(notifier.layoutWrites, 0);
    EXPECT_EQ(notifier.layout.x, 5);
    EXPECT_EQ(notifier.layout.height, 8);
}

TEST_F(NotifyElementsTest, OnlyAValueBeginningWithZeroReadsAsFalse) {
    struct Case {
        const char* value;
        bool expected;
    };
    // The first character alone decides, with no trimming and no number parsing: "01" and "0x" are
    // false, while " 0" and "-0" are true because they begin with a space and a minus sign. An
    // empty value has no leading zero and is true.
    const Case cases[] = {{"1", true}, {"0", false}, {"", true},   {"01", false}, {"yes", true},
                          {"no", true}, {" 0", true}, {"-0", true}, {"0x", false}, {"2", true}};
    for (const Case& c : cases) {
        const std::string v = c.value;
        // One value feeds all three flags, so they are held to the same rule. The provider has no
        // number and is the only entry in the map.
        const NotifyProviderMap back = ReadBody("<nproviders><nprovider active=\"" + v + "\"><notify showAmount=\"" + v +
                                                "\" showText=\"" + v + "\"></notify></nprovider></nproviders>");
        ASSERT_EQ(back.size(), 1u) << v;
        const NotifyProvider& provider = back.begin()->second;
        EXPECT_EQ(provider.active, c.expected) << v;
        ASSERT_EQ(provider.rules.size(), 1u);
        EXPECT_EQ(provider.rules[0].showAmount, c.expected) << v;
        EXPECT_EQ(provider.rules[0].showText, c.expected) << v;
    }
}

TEST_F(NotifyElementsTest, ReaderRulesForDefaultsRepeatsAndStrangers) {
    const NotifyProviderMap back = ReadBody(
        "<other><nproviders>"
        "<nprovider user=\"first\"><notify></notify><notify/></nprovider>"  // no "prov": number 0
        "<nprovider prov=\"3\" user=\"early\"><notify amount=\"5\"></notify></nprovider>"
        "<stray prov=\"9\"></stray>"
        "<nprovider prov=\" 3\" User=\"case differs\" id=\"x\" extra=\"1\">"
        "<Notify amount=\"1\"></Notify><notify amount=\"-1\" dur=\"-1\"><image>a.gif</image><picture>b</picture>"
        "<text>t</text><text>later</text></notify></nprovider>"
        "</nproviders></other>"
        "<nproviders><nprovider prov=\"8\"></nprovider></nproviders>");  // only the first is read
    // Providers 0 and 3 remain. Number 9 belongs to an element of another name, and number 8
    // stands in a second <nproviders>, which is not read.
    ASSERT_EQ(back.size(), 2u);
    const NotifyProvider& first = back.at(0);
    EXPECT_EQ(first.user, "first");
    // A missing "active" gives false, although an empty one gives true. The rule flags differ:
    // missing, they are true.
    EXPECT_FALSE(first.active);
    ASSERT_EQ(first.rules.size(), 2u);
    for (const NotifyRule& rule : first.rules) EXPECT_EQ(rule, NotifyRule{});
    // Comparing with NotifyRule{} would pass whatever the defaults were, so this line fixes them
    // by value, among them duration type 1 and duration 6000.
    EXPECT_EQ(first.rules[0], Rule(0, "", 1, 6000, "", true, true));
    // The later provider 3 replaces the earlier one whole.
    const NotifyProvider& three = back.at(3);
    // "User" does not match "user" because names are case-sensitive, and "early" from the replaced
    // provider must not show through.
    EXPECT_EQ(three.user, "");
    EXPECT_EQ(three.identifier, "x");
    EXPECT_FALSE(three.active);
    ASSERT_EQ(three.rules.size(), 1u);
    // "-1" wraps to 4294967295 for both amount and duration. <Notify> and <picture> are skipped as
    // unknown names, and the last of the two <text> elements wins.
    EXPECT_EQ(three.rules[0], Rule(4294967295u, "a.gif", 1, 4294967295u, "later", true, true));
}

TEST_F(NotifyElementsTest, AreaThatCannotBeReadOrHasNoNotifierChangesNothing) {
    // None of these gives a usable area: one position lacks y, the next has y before x, one size
    // uses other names and the last is empty. They must be passed over without an error.
    const std::string unreadable =
        "<nproviders><position><x>1</x></position><position><y>2</y><x>3</x></position>"
        "<size><w>4</w><h>5</h></size><size></size></nproviders>";
    {
        kvtest::FakeNotifier notifier({5, 6, 7, 8, 0, 1});
        EXPECT_TRUE(ReadBody(unreadable).empty());
        EXPECT_EQ(notifier.layoutWrites, 0);
        // A size without a position is enough for a write. The extra third child does no harm, and
        // x and y keep the notifier's current values.
        ReadBody("<nproviders><size><width>70</width><height>80</height><depth>1</depth></size></nproviders>");
        EXPECT_EQ(notifier.layout.x, 5);
        EXPECT_EQ(notifier.layout.y, 6);
        EXPECT_EQ(notifier.layout.width, 70);
        EXPECT_EQ(notifier.layout.height, 80);
    }
    // The inner block ended the fake's life, and its destructor cleared the registration. The
    // complete area below is therefore read with nowhere to put it.
    EXPECT_EQ(vcapture::getNotifier(), nullptr);
    EXPECT_TRUE(ReadBody("<nproviders><position><x>1</x><y>2</y></position><size><width>3</width>"
                         "<height>4</height></size></nproviders>")
                    .empty());
}

TEST_F(NotifyElementsTest, NumbersThatDoNotParseEndTheLoadWithTheStandardTexts) {
    struct Case {
        const char* body;
        const char* message;
        bool range;
    };
    // The range cases lie one step outside the type: 2147483648 and -2147483649 for int32,
    // 4294967296 for uint32. The last case shows that coordinates are parsed even with no notifier
    // registered, since "left" still throws.
    const Case cases[] = {
        {"<nprovider prov=\"x\"/>", "invalid stoi argument", false},
        {"<nprovider prov=\"2147483648\"/>", "stoi argument out of range", true},
        {"<nprovider><notify amount=\"tokens\"/></nprovider>", "invalid stoul argument", false},
        {"<nprovider><notify amount=\"4294967296\"/></nprovider>", "stoul argument out of range", true},
        {"<nprovider><notify dur=\"\"/></nprovider>", "invalid stoul argument", false},
        {"<nprovider><notify durtype=\"-2147483649\"/></nprovider>", "stoi argument out of range", true},
        {"<position><x>left</x><y>0</y></position>", "invalid stoi argument", false},
    };
    for (const Case& c : cases) {
        const std::string body = std::string("<nproviders>") + c.body + "</nproviders>";
        try {
            ReadBody(body);
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const std::out_of_range& e) {
            // The exception type is checked as well as its text: `range` is true where
            // out_of_range is expected and false for invalid_argument.
            EXPECT_TRUE(c.range) << c.body;
            EXPECT_STREQ(e.what(), c.message) << c.body;
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.range) << c.body;
            EXPECT_STREQ(e.what(), c.message) << c.body;
        }
    }
}

TEST_F(NotifyElementsTest, NumbersAreWrittenTheSameUnderADecimalCommaLocale) {
    // The reference text is written before the locale changes, so the last comparison sets the two
    // locales against each other.
    const std::string expected = Write(GoldenProviders());
    kvtest::DecimalCommaLocale german(dir_);
    if (!german.Active()) GTEST_SKIP() << "no de_DE locale";
    NotifyProviderMap large;
    // Numbers of seven digits are used because a locale-aware stream could group them, as in
    // 1.234.567, which smaller values would not reveal.
    large[1234567] = NotifyProvider{{Rule(1234567, "", -1234, 7654321, "", true, true)}, "", "", true};
    EXPECT_NE(Write(large).find("<nprovider prov=\"1234567\" id=\"\" user=\"\" active=\"1\">\n"
                                "      <notify amount=\"1234567\" durtype=\"-1234\" dur=\"7654321\""),
              std::string::npos);
    EXPECT_EQ(Write(GoldenProviders()), expected);
}
