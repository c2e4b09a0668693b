/*
 * Checks that FindResource compares the whole name and the type, ignoring letter case in both, and
 * that a name or type that does not match gives an empty result.
 */
#include "platform/sys/resources.h"

#include <gtest/gtest.h>

#include <string>

using platform::sys::FindResource;

TEST(Resources, FoundByNameAndTypeWithoutRegardToCase) {
    auto hello = FindResource("test_hello", "text");
    ASSERT_FALSE(hello.empty());
    EXPECT_EQ(std::string(hello.begin(), hello.end()), "Kestrava test resource\n");
    auto png = FindResource("IDI_TINY_100", "PNG");
    ASSERT_EQ(png.size(), 10u);
    EXPECT_EQ(png[1], 'P');
}

TEST(Resources, MissingNameOrWrongTypeIsEmpty) {
    EXPECT_TRUE(FindResource("TEST_HELLO", "PNG").empty());
    EXPECT_TRUE(FindResource("NOPE", "TEXT").empty());
    EXPECT_TRUE(FindResource("TEST_HELL", "TEXT").empty());
}
