/*
 * Checks how a program's arguments become a link id: exactly one argument that is wholly a decimal
 * 32-bit integer gives its value, and everything else gives 0. 2147483648, one past the largest,
 * gives 0 instead of wrapping.
 */
#include "brovix/connection_id.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ConnectionId, OnlyASingleDecimalArgumentGivesIt) {
    struct Case {
        std::vector<const char*> args;  // after the program's name
        int32_t id;
    };
    const Case cases[] = {
        {{}, 0},
        {{"7"}, 7},
        {{"2147483647"}, 2147483647},
        {{"-3"}, -3},
        {{"7", "8"}, 0},  // the framework's sub-processes' switches
        {{"--type=renderer"}, 0},
        {{"abc"}, 0},
        {{"12abc"}, 0},
        {{""}, 0},
        {{"2147483648"}, 0},
        {{" 5"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"brovix"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Ends the array as main's argv ends; the count passed below leaves it out.
        argv.push_back(nullptr);
        EXPECT_EQ(brovix::ConnectionIdFromArguments(static_cast<int>(argv.size() - 1), argv.data()), c.id)
            << (c.args.empty() ? "(none)" : c.args[0]) << " and " << c.args.size() << " arguments";
    }
}

}  // namespace
