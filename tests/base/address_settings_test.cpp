/*
 * Checks how the text of a settings table becomes the addresses the program uses. ParseAppSettings
 * takes lines of a name, a tab and a value, and AddressSettingsFrom picks out the names it knows,
 * tidies and checks their values, and appends a message to the caller's list for a value it
 * refuses. A refused value leaves its field empty, just as an unset one does, so the message is
 * what tells the two apart. The last test covers the current settings, which GetAddressSettings
 * and SetAddressSettings share across the process.
 */
#include "base/address_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressSettings, SiteValuesTable) {
    // Trailing slashes, spaces and the carriage return are cut from a value, so "/base//  \r" ends
    // as "/base". An empty value or a name the reader doesn't use is no error, but a scheme with
    // no host after it is.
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
        // The list is filled by reference, so each row starts with a fresh one. Comparing it whole
        // also catches a message too many.
        std::vector<std::string> errors;
        EXPECT_EQ(AddressSettingsFrom(ParseAppSettings(c.table), errors).site, c.site) << c.table;
        EXPECT_EQ(errors, c.errors) << c.table;
    }
}

// The restream session start carries the user's id, so only an https address with a host is kept.
TEST(AddressSettings, RestreamValuesTable) {
    // The scheme is matched in any letter case and the value kept as written, with its query
    // ending in "user=" intact. Plain http, good enough for site, is refused here. The last row
    // shows that one bad value doesn't stop the check of the next: both messages arrive, the one
    // for site first.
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

TEST(AddressSettings, AnalyticsAndUpdateValuesTable) {
    // The two addresses are tidied in opposite ways: the collector loses its trailing slash, while
    // the update base ends in exactly one, so both "update" and "update//" become "update/". The
    // collector may be plain http, the update base may not. A tracking id must match its form from
    // end to end: "UA-12" lacks the second number, "UA--2" has an empty first one, and
    // "UA-1-2&x=y" carries text after a valid start.
    const struct {
        const char* table;
        const char* collector;
        const char* trackingId;
        const char* updateBase;
        std::vector<std::string> errors;
    } cases[] = {
        {"analytics_collector\thttp://127.0.0.1:8080/\nanalytics_tracking_id\tUA-123-4\n"
         "update_base\thttps://u.example/win-download/update\n",
         "http://127.0.0.1:8080", "UA-123-4", "https://u.example/win-download/update/", {}},
        {"update_base\thttps://u.example/update//\n", "", "", "https://u.example/update/", {}},
        {"update_base\thttp://u.example/update/\n", "", "", "", {"update_base is not an https address"}},
        {"update_base\tftp://u.example/\n", "", "", "", {"update_base is not an https address"}},
        {"analytics_collector\tfile:///tmp/x\n", "", "", "", {"analytics_collector is not an http or https address"}},
        {"analytics_tracking_id\tUA-12\n", "", "", "", {"analytics_tracking_id is not of the form UA-<digits>-<digits>"}},
        {"analytics_tracking_id\tUA-1-2&x=y\n", "", "", "", {"analytics_tracking_id is not of the form UA-<digits>-<digits>"}},
        {"analytics_tracking_id\tUA--2\n", "", "", "", {"analytics_tracking_id is not of the form UA-<digits>-<digits>"}},
        {"analytics_collector\t\nanalytics_tracking_id\t\nupdate_base\t\n", "", "", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        // One parse feeds all three checks, so a row also shows that the fields it doesn't name
        // stay empty.
        const AddressSettings settings = AddressSettingsFrom(ParseAppSettings(c.table), errors);
        EXPECT_EQ(settings.analyticsCollector, c.collector) << c.table;
        EXPECT_EQ(settings.analyticsTrackingId, c.trackingId) << c.table;
        EXPECT_EQ(settings.updateBase, c.updateBase) << c.table;
        EXPECT_EQ(errors, c.errors) << c.table;
    }
}

// The program reads the table shipped beside it: its site is empty until a packager sets one,
// so the links stay off rather than pointing anywhere unchecked.
TEST(AddressSettings, ShippedTableLeavesTheSiteEmpty) {
    // These checks need settings nobody has replaced yet in this process, so they come before the
    // call that sets them.
    EXPECT_EQ(GetAddressSettings().site, "");
    EXPECT_EQ(GetAddressSettings().restream, "");
    EXPECT_EQ(GetAddressSettings().analyticsCollector, "") << "analytics are off as shipped";
    EXPECT_EQ(GetAddressSettings().analyticsTrackingId, "");
    EXPECT_EQ(GetAddressSettings().updateBase, "") << "the update check is off as shipped";
    // The single value in braces fills the first member, site, and the other members keep their
    // defaults.
    SetAddressSettings({"https://site.test"});
    EXPECT_EQ(GetAddressSettings().site, "https://site.test");
    // The settings outlive the test, so the made-up site is cleared again. Left in place, it would
    // reach later tests in the same process and fail the first check above on a repeated run.
    SetAddressSettings({});
}

}  // namespace
