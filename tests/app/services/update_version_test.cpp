// The update server's version text: what counts as a version, the text rebuilt from its numbers
// and the comparison with the running version.
#include "app/services/update_version.h"

#include <gtest/gtest.h>

#include "base/system_helpers.h"

namespace {

using kestrava::ParseUpdateVersion;
using kestrava::UpdateVersionOf;

TEST(UpdateVersion, ParseTable) {
    const struct {
        const char* text;
        const char* version;  // nullptr: none
    } cases[] = {
        {"10.3.0", "10.3.0"},
        {"10.3.0\n", "10.3.0"},
        {"10.3.0\r\n", "10.3.0"},
        {"  10.3.0  ", "10.3.0"},
        {"\n10.3.0", "10.3.0"},
        {"10.3.0.5", "10.3.0"},             // an extra number takes no part
        {"010.03.000", "10.3.0"},           // rebuilt without leading zeros
        {"10.3.0/../../evil", "10.3.0"},    // only the numbers reach names and addresses
        {"10.3.0 <script>", "10.3.0"},
        {"0.0.0", "0.0.0"},
        {"65535.65535.65535", "65535.65535.65535"},
        {"65536.0.0", nullptr},
        {"1.2.99999999999999999999", nullptr},
        {"-1.2.3", nullptr},
        {"1.-2.3", nullptr},
        {"+1.2.3", nullptr},
        {"10.3", nullptr},
        {"10.3.", nullptr},
        {"10..3", nullptr},
        {"v10.3.0", nullptr},
        {"<html>Not found</html>", nullptr},
        {"", nullptr},
        {"\n", nullptr},
    };
    for (const auto& c : cases) {
        const auto version = ParseUpdateVersion(c.text);
        if (!c.version) {
            EXPECT_FALSE(version) << c.text;
            continue;
        }
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(version->Text(), c.version) << c.text;
    }
}

TEST(UpdateVersion, ComparisonTable) {
    const struct {
        const char* offered;
        uint64_t running;
        int order;  // offered against running: 1 newer, 0 equal, -1 older
    } cases[] = {
        {"10.3.0", PackFileVersion(10, 2, 9, 0), 1},    // minor decides
        {"11.0.0", PackFileVersion(10, 9, 9, 0), 1},    // major decides
        {"10.2.10", PackFileVersion(10, 2, 9, 0), 1},   // build decides, as a number
        {"10.2.9", PackFileVersion(10, 2, 9, 7), 0},    // the revision takes no part
        {"10.2.8", PackFileVersion(10, 2, 9, 0), -1},
        {"9.99.99", PackFileVersion(10, 0, 0, 0), -1},
        {"0.0.1", PackFileVersion(0, 0, 0, 0), 1},
    };
    for (const auto& c : cases) {
        const auto offered = ParseUpdateVersion(c.offered);
        ASSERT_TRUE(offered) << c.offered;
        const auto running = UpdateVersionOf(c.running);
        const int order = *offered > running ? 1 : *offered < running ? -1 : 0;
        EXPECT_EQ(order, c.order) << c.offered << " against " << running.Text();
    }
}

}  // namespace
