#include "base/option_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

OptionValue Text(const char* t) { return OptionValue(t); }
OptionValue Int(int32_t v) { return OptionValue(v); }
OptionValue Float(float f) {
    OptionValue v;
    v.SetFloat(f);
    return v;
}

}  // namespace

TEST(OptionValue, FromText) {
    struct Case { const char* in; int32_t kind; uint32_t number; const char* text; } cases[] = {
        {"2.5", 1, std::bit_cast<uint32_t>(2.5f), "2.5"},
        {"abc", 1, 0, "abc"},
        {nullptr, 1, 0, ""},
        {"  42xyz", 1, 42, "  42xyz"},
        {"-7", 1, static_cast<uint32_t>(-7), "-7"},
        {" -0.5", 1, std::bit_cast<uint32_t>(-0.5f), " -0.5"},
        {"29.97", 1, std::bit_cast<uint32_t>(29.97f), "29.97"},
        {"99999999999", 1, 0x7FFFFFFFu, "99999999999"},  // saturates like a 32-bit strtol
        {".", 1, 0, "."},
    };
    for (const auto& c : cases) {
        OptionValue v(c.in);
        EXPECT_EQ(v.kind, c.kind) << (c.in ? c.in : "NULL");
        EXPECT_EQ(v.number, c.number) << (c.in ? c.in : "NULL");
        EXPECT_EQ(v.text, c.text);
    }
}

TEST(OptionValue, SetIntSetFloatAndToString) {
    EXPECT_EQ(Int(4000).text, "4000");
    EXPECT_EQ(Int(-12).text, "-12");
    EXPECT_EQ(Int(-12).kind, 3);
    EXPECT_EQ(Float(30).text, "30.000000");
    EXPECT_EQ(Float(2.5f).text, "2.500000");
    // the nearest 32-bit float, printed with six decimals
    EXPECT_EQ(Float(29.97f).text, "29.969999");
    EXPECT_EQ(Float(29.97f).kind, 2);
    EXPECT_EQ(Float(-0.0f).text, "-0.000000");

    OptionValue empty;
    empty.text = "stale";
    empty.ToString();
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.kind, 0);

    OptionValue text("7");
    text.text = "kept";
    text.ToString();
    EXPECT_EQ(text.text, "kept");
}

TEST(OptionValue, ToInt) {
    struct Case { OptionValue v; int32_t expected; } cases[] = {
        {Text("12abc"), 12},
        {Text("abc"), 0},
        {Text("  -3"), -3},
        {Text("2.9"), 2},   // text kind parses the text as an integer
        {Float(2.9f), 2},
        {Float(-2.9f), -2},
        {Float(0.0f), 0},
        {Float(-0.0f), 0},
        {Float(3e9f), std::numeric_limits<int32_t>::min()},
        {Float(std::nanf("")), std::numeric_limits<int32_t>::min()},
        {Int(-8), -8},
        {OptionValue(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ToInt(), c.expected) << c.v.text;
}

TEST(OptionValue, EqualityTable) {
    struct Case { OptionValue a, b; bool equal; const char* why; } cases[] = {
        {OptionValue(), OptionValue(), false, "two empty values"},
        {Text("x"), Text("x"), true, "same texts"},
        {Text("x"), Text("X"), false, "texts compare exactly"},
        {Float(1.5f), Float(1.5f), true, "same floats"},
        {Float(0.0f), Float(-0.0f), true, "+0 and -0 are equal floats"},
        {Float(std::nanf("")), Float(std::nanf("")), false, "NaN equals nothing"},
        {Int(3), Int(3), true, "same integers"},
        {Int(3), Int(4), false, "different integers"},
        {Text("4000"), Int(4000), true, "text against integer compares texts"},
        {Text("30"), Float(30), false, "float text has six decimals"},
        {Text("30.000000"), Float(30), true, "float text matches"},
        {Int(0), OptionValue(), false, "empty text against 0"},
    };
    for (auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.why;
}

TEST(OptionValue, EqualityRefreshesBothTexts) {
    OptionValue text("4000");
    OptionValue number(4000);
    number.text = "stale";
    text.kind = OptionValue::kEmpty;  // a value whose kind was cleared keeps an old text
    EXPECT_FALSE(text == number);
    EXPECT_EQ(text.text, "");          // refreshed: kind 0 empties
    EXPECT_EQ(number.text, "4000");    // refreshed from the number

    OptionValue self;
    EXPECT_FALSE(self == self);
}

TEST(OptionValue, CopyCopiesAllFields) {
    OptionValue a = Float(1.25f);
    OptionValue b("x");
    b = a;
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(b.number, a.number);
    EXPECT_EQ(b.text, "1.250000");
}
