#include "base/str_dict.h"

#include <gtest/gtest.h>

#include <string>

TEST(CString, AssignAndFree) {
    char* owned = nullptr;
    AssignCString(owned, "abc");
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned, "abc");
    const char* before = owned;
    AssignCString(owned, owned);  // self-assignment keeps the text
    EXPECT_EQ(owned, before);
    EXPECT_STREQ(owned, "abc");
    AssignCString(owned, nullptr);
    EXPECT_EQ(owned, nullptr);
    AssignCString(owned, "\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(owned, "\xC3\xA9t\xC3\xA9");
    FreeCString(owned);
    EXPECT_EQ(owned, nullptr);
    FreeCString(owned);  // freeing twice is harmless
}

TEST(CStrDict, SetFindsOrAppendsInOrderAndGrowsByTen) {
    CStrDict dict;
    EXPECT_EQ(dict.Capacity(), 0u);
    char*& first = dict.Set("preset");
    AssignCString(first, "veryfast");
    EXPECT_EQ(dict.Capacity(), 10u);
    for (int i = 0; i < 10; ++i) AssignCString(dict.Set(("k" + std::to_string(i)).c_str()), "v");
    EXPECT_EQ(dict.Count(), 11u);
    EXPECT_EQ(dict.Capacity(), 20u);
    // slots stay valid across growth
    EXPECT_STREQ(first, "veryfast");
    // exact byte comparison: "Preset" is a new key
    EXPECT_EQ(&dict.Set("preset"), &first);
    dict.Set("Preset");
    EXPECT_EQ(dict.Count(), 12u);
    EXPECT_STREQ(dict.At(0).key, "preset");
    EXPECT_STREQ(dict.At(1).key, "k0");
    EXPECT_STREQ(dict.At(11).key, "Preset");
    EXPECT_EQ(dict.At(11).value, nullptr);
}

TEST(CStrDict, NullKeyMatchesNothing) {
    CStrDict dict;
    AssignCString(dict.Set(nullptr), "a");
    dict.Set(nullptr);
    EXPECT_EQ(dict.Count(), 2u);
    EXPECT_EQ(dict.At(0).key, nullptr);
    EXPECT_STREQ(dict.At(0).value, "a");
    EXPECT_EQ(dict.At(1).value, nullptr);
}
