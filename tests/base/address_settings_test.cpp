#include "base/address_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressSettings, SiteValuesTable) {
    const struct {
        const char* table;
        const char* site;
        std::vector<std::string> errors;
    } cases[] = {
        {"site\thttps://www.example.org\n", "https://www.example.org", {}},
        {"# comment\n\nsite\thttp://host:8080/base//  \r\n", "http://host:8080/base", {}},
        {"site\t\n", "", {}},
        {"site\thttps://a.example\nsite\thttps://b.example", "https://b.example", {}},  // the last one wins
        {"site\tfile:///etc/passwd\n", "", {"site is not an http or https address"}},
        {"site\tjavascript:alert(1)\n", "", {"site is not an http or https address"}},
        {"site\thttps://\n", "", {"site is not an http or https address"}},
        {"update\thttps://u.example\n", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(AddressSettingsFrom(ParseAppSettings(c.table), errors).site, c.site) << c.table;
        EXPECT_EQ(errors, c.errors) << c.table;
    }
}

// The program reads the table shipped beside it: its site is empty until a packager sets one,
// so the links stay off rather than pointing anywhere unchecked.
TEST(AddressSettings, ShippedTableLeavesTheSiteEmpty) {
    EXPECT_EQ(GetAddressSettings().site, "");
    SetAddressSettings({"https://site.test"});
    EXPECT_EQ(GetAddressSettings().site, "https://site.test");
    SetAddressSettings({});
}

}  // namespace
