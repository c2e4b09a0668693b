#include "base/text.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Text, ShortenText) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"", ""},
        {"12345678901234567890", "12345678901234567890"},
        {"123456789012345678901", "12345678901234567890..."},
        // characters, not bytes: 20 two-byte letters are kept whole
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenText(c.in), c.out) << c.in;
}

TEST(Text, UrlDecode) {
    struct Case { std::string in, out; } cases[] = {
        {"a+b%41", "a bA"},
        {"%7e%7E", "~~"},
        {"x%4", "x%4"},   // percent and one digit at the end stay
        {"x%", "x%"},
        {"%g1", std::string(1, static_cast<char>(('g' - 87) * 16 + 1))},  // no validation
        {std::string("%\0A", 3) + "b", std::string("\0Ab", 3)},           // a zero drops the "%"
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

TEST(Text, Utf16RoundTripAndInvalidInputGiveEmpty) {
    std::string mixed = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
    std::u16string wide = MultiByteToWideString(mixed);
    EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(WideStringToMultiByte(wide), mixed);
    const char* invalidUtf8[] = {"\xFF", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const char* bad : invalidUtf8) EXPECT_TRUE(MultiByteToWideString(bad).empty()) << bad;
    EXPECT_TRUE(WideStringToMultiByte(std::u16string{u'a', char16_t(0xD800)}).empty());
    EXPECT_TRUE(WideStringToMultiByte(std::u16string{char16_t(0xDC00), u'a'}).empty());
    EXPECT_TRUE(MultiByteToWideStringZ(nullptr).empty());
    EXPECT_TRUE(WideStringToMultiByteZ(nullptr).empty());
    EXPECT_EQ(WideStringToMultiByteZ(u"ok"), "ok");
}

TEST(Text, SanitizeAndTruncateNeverSplitCharacters) {
    EXPECT_EQ(text::SanitizeUtf8("a\xFF" "b\xC3\xA9"), "a?b\xC3\xA9");
    std::string s = "ab\xC3\xA9" "c";
    text::TruncateBytes(s, 3);
    EXPECT_EQ(s, "ab");
    s = "ab\xC3\xA9" "c";
    text::TruncateCodePoints(s, 3);
    EXPECT_EQ(s, "ab\xC3\xA9");
    EXPECT_TRUE(text::EqualsIgnoreCase("Interval", "iNTERVAL"));
}

TEST(Text, NewUuidStringFillsLowerCaseUuid) {
    std::string a, b;
    NewUuidString(a);
    NewUuidString(b);
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << a;
    EXPECT_NE(a, b);
}
