// The usage event's form body: its fields in order and the encoding of every value.
#include "app/services/analytics_form.h"

#include <gtest/gtest.h>

namespace {

using kestrava::AnalyticsEvent;
using kestrava::AnalyticsForm;
using kestrava::FormEncode;

TEST(AnalyticsForm, EncodingTable) {
    const struct {
        std::string value;
        const char* encoded;
    } cases[] = {
        {"a b&c", "a+b%26c"},
        {"AZaz09*-._", "AZaz09*-._"},
        {"rtmp://host:1935/?k=v#f", "rtmp%3A%2F%2Fhost%3A1935%2F%3Fk%3Dv%23f"},
        {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes, upper-case hex
        {std::string("a\0b", 3), "a%00b"},
        {"+%~", "%2B%25%7E"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormEncode(c.value), c.encoded) << c.value;
}

TEST(AnalyticsForm, FieldsInOrderAndALabelOnlyWhenThereIsOne) {
    AnalyticsEvent event{.trackingId = "UA-12-3",
                         .clientId = "0f8c-uuid",
                         .appName = "Kestrava",
                         .appVersion = "1.2.3",
                         .category = "session",
                         .action = "start",
                         .label = "1.2.3"};
    EXPECT_EQ(AnalyticsForm(event),
              "v=1&t=event&tid=UA-12-3&cid=0f8c-uuid&an=Kestrava&av=1.2.3&ec=session&ea=start&el=1.2.3");
    event.action = "ping";
    event.label.clear();
    EXPECT_EQ(AnalyticsForm(event), "v=1&t=event&tid=UA-12-3&cid=0f8c-uuid&an=Kestrava&av=1.2.3&ec=session&ea=ping");
    event.category = "stream";
    event.action = "Custom RTMP";
    event.label = "a b&c";
    EXPECT_EQ(AnalyticsForm(event),
              "v=1&t=event&tid=UA-12-3&cid=0f8c-uuid&an=Kestrava&av=1.2.3&ec=stream&ea=Custom+RTMP&el=a+b%26c");
}

}  // namespace
