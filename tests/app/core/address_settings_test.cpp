#include "app/core/address_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sys/folders.h"

namespace {

TEST(AddressSettings, SiteLinesTable) {
    const struct {
        const char* text;
        const char* site;
        std::vector<std::string> errors;
    } cases[] = {
        {"site=https://www.example.org\n", "https://www.example.org", {}},
        {"# comment\n\n  site = http://host:8080/base//  \r\n", "http://host:8080/base", {}},
        {"site=\n", "", {}},
        {"site=https://a.example\nsite=https://b.example", "https://b.example", {}},  // the last one wins
        {"site=https://a.example\nsite=file:///etc/passwd\n", "https://a.example", {"line 2: site is not an http or https address"}},
        {"site=javascript:alert(1)\nsite=https://\n", "", {"line 1: site is not an http or https address", "line 2: site is not an http or https address"}},
        {"update=https://u.example\nsite https://s.example\n", "", {"line 1: unknown name \"update\"", "line 2: no \"=\""}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_EQ(ParseAddressSettings(c.text, errors).site, c.site) << c.text;
        EXPECT_EQ(errors, c.errors) << c.text;
    }
}

// The program reads the file shipped beside it: its site is empty until a packager sets one,
// so the links stay off rather than pointing anywhere unchecked.
TEST(AddressSettings, ShippedFileIsReadAndLeavesTheSiteEmpty) {
    ASSERT_TRUE(std::filesystem::exists(platform::sys::ExecutableFolder() / "res" / "addresses.conf"));
    EXPECT_EQ(GetAddressSettings().site, "");
    SetAddressSettings({"https://site.test"});
    EXPECT_EQ(GetAddressSettings().site, "https://site.test");
    SetAddressSettings({});
}

}  // namespace
