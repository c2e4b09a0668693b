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

// The restream session start carries the user's id, so only an https address with a host is kept.
TEST(AddressSettings, RestreamValuesTable) {
    const struct {
        const char* table;
        const char* restream;
        std::vector<std::string> errors;
    } cases[] = {
        {"restream\thttps://backend.example/get_api_url?user=\n", "https://backend.example/get_api_url?user=", {}},
        {"restream\tHTTPS://b.example:8443/get_api_url?user=", "HTTPS://b.example:8443/get_api_url?user=", {}},
        {"restream\t\n", "", {}},
        {"restream\thttp://backend.example/get_api_url?user=\n", "", {"restream is not an https address"}},
        {"restream\tfile:///etc/passwd\n", "", {"restream is not an https address"}},
        {"restream\thttps://\n", "", {"restream is not an https address"}},
        {"restream\tbackend.example/get_api_url?user=\n", "", {"restream is not an https address"}},
        {"site\tftp://x\nrestream\thttp://y\n", "",
         {"site is not an http or https address", "restream is not an https address"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(AddressSettingsFrom(ParseAppSettings(c.table), errors).restream, c.restream) << c.table;
        EXPECT_EQ(errors, c.errors) << c.table;
    }
}

// The program reads the table shipped beside it: its site is empty until a packager sets one,
// so the links stay off rather than pointing anywhere unchecked.
TEST(AddressSettings, ShippedTableLeavesTheSiteEmpty) {
    EXPECT_EQ(GetAddressSettings().site, "");
    EXPECT_EQ(GetAddressSettings().restream, "");
    SetAddressSettings({"https://site.test"});
    EXPECT_EQ(GetAddressSettings().site, "https://site.test");
    SetAddressSettings({});
}

}  // namespace
