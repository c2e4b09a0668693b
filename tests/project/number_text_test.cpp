/*
 * Fixes how numbers in project files are read and written. Parsing skips leading whitespace and
 * ignores trailing text, throws invalid_argument without a number and out_of_range when it does
 * not fit.
 */
#include "project/number_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrava;

TEST(NumberText, IntegersReadLikeStoi) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // "0x10" gives 0 because decimal reading stops at the x, and "007" is 7, not octal.
    const Case cases[] = {{"42", 42}, {"  -7", -7}, {"+3", 3}, {"\t\n12abc", 12}, {"2147483647", 2147483647},
                          {"-2147483648", INT32_MIN}, {"0x10", 0}, {"007", 7}};
    for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << c.text;
    for (const char* bad : {"", "abc", "-", " +x1", "- 1"}) EXPECT_THROW(ParseInt32(bad), std::invalid_argument) << bad;
    for (const char* big : {"2147483648", "-2147483649", "99999999999999999999999"})
        EXPECT_THROW(ParseInt32(big), std::out_of_range) << big;
}

TEST(NumberText, UnsignedConversionWrapsNegativeNumbers) {
    EXPECT_EQ(ParseUInt32Wrapping("-1"), 0xFFFFFFFFu);
    // Wrapping lets a signed value survive: "-1" becomes 4294967295, and the cast turns it back
    // into -1.
    EXPECT_EQ(static_cast<int32_t>(ParseUInt32Wrapping("-1")), -1);
    EXPECT_EQ(ParseUInt32Wrapping(" 4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseUInt32Wrapping("5 apples"), 5u);
    EXPECT_THROW(ParseUInt32Wrapping("4294967296"), std::out_of_range);
    EXPECT_THROW(ParseUInt32Wrapping("none"), std::invalid_argument);
}

TEST(NumberText, FloatsUseAPointWhateverTheLocale) {
    EXPECT_FLOAT_EQ(ParseFloat("29.97"), 29.97f);
    EXPECT_FLOAT_EQ(ParseFloat(" -1.5e2x"), -150.0f);
    EXPECT_FLOAT_EQ(ParseFloat("30"), 30.0f);
    EXPECT_THROW(ParseFloat("fps"), std::invalid_argument);
    // 1e300 fits a double but exceeds the largest float, about 3.4e38.
    EXPECT_THROW(ParseFloat("1e300"), std::out_of_range);
    EXPECT_EQ(FormatFloat(29.97), "29.970000");
    EXPECT_EQ(FormatInt32(-720), "-720");
    EXPECT_EQ(FormatUInt32(0xFFFFFFFFu), "4294967295");
}
